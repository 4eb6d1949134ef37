// A model that names texture and shade-table files which cannot be read, for the tests of what
// the loaders and the editors say about them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

// One file a model names that cannot be read, and what its load gives as the reason.
struct Unreadable {
  std::string name;  // upper case, as the tables register it
  bool texture;      // else a shade table
  std::string reason;
};

// Writes into dir: MISSING.TAB (absent), SHORT.TAB (a header promising 32 rows, followed by
// 2), MISSING.PCX (absent), EMPTY.PCX (no bytes), SHORT.PCX (the first 300 bytes of the PCX
// file `pcx`), NOISE.PCX (bytes that are no image) and FOLDER.PCX (a folder). Returns them in
// that order, the order a model read names them in (shade tables first).
std::vector<Unreadable> WriteUnreadableFiles(const std::string& dir, const std::string& pcx);

// The model file with more names at the end of its texture and shade-table lists (chunks added
// where it has none), the shade-table list first. Numbers already in the file keep their
// meaning.
std::vector<uint8_t> NameMoreFiles(const std::vector<uint8_t>& model, const std::vector<std::string>& textures,
                                   const std::vector<std::string>& tables);
// Model files that cannot be read, written into dir: MISSING.OVM (absent), FOLDER.OVM (a
// folder), EMPTY.OVM (no bytes), HALF.OVM (the first half of the model file `model`) and
// TEXT.OVM (a line of text). Each with the reason the reader gives.
std::vector<Unreadable> WriteUnreadableModels(const std::string& dir, const std::string& model);

// What an editor prints on standard error after loading a model that names these files: one
// line a file, then its box under the caption (at most 20 names when more than 21, then
// "and N more") and the box's answer, OK.
std::string LoadReport(const char* caption, const std::vector<Unreadable>& files);

// The textures and the tables of the list, by name.
std::vector<std::string> TextureNames(const std::vector<Unreadable>& files);
std::vector<std::string> TableNames(const std::vector<Unreadable>& files);

}  // namespace testutil
