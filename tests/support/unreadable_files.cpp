/*
 * Writes texture, shade-table and model files that cannot be read into a folder, each paired with
 * the reason its load is expected to give. It can also rewrite a model so that its name-list
 * chunks carry extra names. A chunk here is a two-byte id and a four-byte little-endian length
 * that covers these six header bytes, then its body. NameList builds one list chunk, and
 * NameMoreFiles walks the main chunk's children to swap in the rebuilt lists. LoadReport turns the
 * same list of files into the expected standard-error text.
 */
#include "support/unreadable_files.h"

#include <filesystem>

#include "support/test_util.h"

namespace testutil {

namespace {

// Little-endian read of four bytes; at + 3 must lie inside b.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A name-list chunk (id, count, the names) holding the old names and the new ones.
std::vector<uint8_t> NameList(uint16_t id, const std::vector<uint8_t>* old, const std::vector<std::string>& more) {
  std::vector<uint8_t> names;
  uint16_t count = 0;
  if (old) {
    // An existing list keeps its count from bytes 6 and 7 and its names from byte 8 on, so the new
    // names get the numbers after the old ones.
    count = static_cast<uint16_t>((*old)[6] | (*old)[7] << 8);
    names.assign(old->begin() + 8, old->end());
  }
  for (const std::string& n : more) {
    names.insert(names.end(), n.begin(), n.end());
    names.push_back(0);
    ++count;
  }
  std::vector<uint8_t> c{static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0, 0, 0,
                         static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
  c.insert(c.end(), names.begin(), names.end());
  // The length is filled in last, once the size is known; each name ends in a 0 byte, so no old
  // list and the one name A.PCX gives 8 + 6 = 14 bytes.
  Set32(c, 2, static_cast<uint32_t>(c.size()));
  return c;
}

}  // namespace

std::vector<Unreadable> WriteUnreadableFiles(const std::string& dir, const std::string& pcx) {
  WriteFile(dir + "/EMPTY.PCX", {});
  std::vector<uint8_t> image = ReadFile(pcx);
  // Keeps the source's first 300 bytes, the offset that SHORT.PCX's reason names.
  image.resize(300);
  WriteFile(dir + "/SHORT.PCX", image);
  std::vector<uint8_t> noise(2000);
  // A fixed seed makes the noise the same bytes on every run.
  uint32_t state = 12345;
  for (uint8_t& b : noise) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 16);
  }
  noise[0] = 0x5A;  // not the PCX maker byte 10
  WriteFile(dir + "/NOISE.PCX", noise);
  std::filesystem::create_directory(dir + "/FOLDER.PCX");
  std::vector<uint8_t> table{0, 0, 0, 0, 32, 0, 0, 0};
  // The file ends up 8 + 512 = 520 bytes long, the offset in SHORT.TAB's reason.
  table.resize(8 + 2 * 256, 7);
  WriteFile(dir + "/SHORT.TAB", table);
  return {{"MISSING.TAB", false, "missing"},
          {"SHORT.TAB", false, "truncated at byte 520"},
          {"MISSING.PCX", true, "missing"},
          {"EMPTY.PCX", true, "empty"},
          {"SHORT.PCX", true, "truncated at byte 300"},
          {"NOISE.PCX", true, "not a PCX image"},
          {"FOLDER.PCX", true, "a folder"}};
}

std::vector<Unreadable> WriteUnreadableModels(const std::string& dir, const std::string& model) {
  std::filesystem::create_directory(dir + "/FOLDER.OVM");
  WriteFile(dir + "/EMPTY.OVM", {});
  std::vector<uint8_t> half = ReadFile(model);
  // The reason is worked out from the halved size: a 5,780-byte model gives byte 2,890.
  half.resize(half.size() / 2);
  WriteFile(dir + "/HALF.OVM", half);
  WriteText(dir + "/TEXT.OVM", "not a model\n");
  return {{"MISSING.OVM", false, "missing"},
          {"FOLDER.OVM", false, "a folder"},
          {"EMPTY.OVM", false, "empty"},
          {"HALF.OVM", false, "truncated at byte " + std::to_string(half.size())},
          {"TEXT.OVM", false, "not a model file"}};
}

std::vector<uint8_t> NameMoreFiles(const std::vector<uint8_t>& model, const std::vector<std::string>& textures,
                                   const std::vector<std::string>& tables) {
  // The main chunk's children, with the two name lists rebuilt.
  std::vector<uint8_t> body, oldTextures, oldTables;
  const size_t end = U32(model, 2);
  for (size_t p = 6; p + 6 <= end;) {
    const uint16_t id = static_cast<uint16_t>(model[p] | model[p + 1] << 8);
    const size_t length = U32(model, p + 2);
    // A chunk's length covers its own header, so adding it to p lands on the next sibling.
    std::vector<uint8_t> chunk(model.begin() + static_cast<long>(p), model.begin() + static_cast<long>(p + length));
    if (id == 0x2010) oldTextures = chunk;
    else if (id == 0x2000) oldTables = chunk;
    else body.insert(body.end(), chunk.begin(), chunk.end());
    p += length;
  }
  std::vector<uint8_t> out{0x03, 0x03, 0, 0, 0, 0};
  // The names go first: the materials after them refer to them by number.
  for (const auto& c : {NameList(0x2000, oldTables.empty() ? nullptr : &oldTables, tables),
                        NameList(0x2010, oldTextures.empty() ? nullptr : &oldTextures, textures)})
    out.insert(out.end(), c.begin(), c.end());
  out.insert(out.end(), body.begin(), body.end());
  // The outer length is set only after all the children are appended.
  Set32(out, 2, static_cast<uint32_t>(out.size()));
  return out;
}

std::string LoadReport(const char* caption, const std::vector<Unreadable>& files) {
  std::string lines, box = std::string("[message box] ") + caption + ": ";
  box += "These files that the model names could not be read:";
  // Up to 21 files all go in the box; beyond that only 20 do, so 22 files show 20 and "and 2
  // more". Every file still gets its own line.
  const size_t shown = files.size() <= 21 ? files.size() : 20;
  for (size_t i = 0; i < files.size(); ++i) {
    const Unreadable& f = files[i];
    lines += std::string("Cannot read ") + (f.texture ? "texture " : "shade table ") + f.name + ": " + f.reason + "\n";
    if (i < shown) box += "\n" + f.name + ": " + f.reason;
  }
  if (shown < files.size()) box += "\nand " + std::to_string(files.size() - shown) + " more";
  return lines + box + "\n[message box] -> OK";
}

// Both name lists keep the order of files, the order in which NameMoreFiles appends them.
std::vector<std::string> TextureNames(const std::vector<Unreadable>& files) {
  std::vector<std::string> names;
  for (const Unreadable& f : files)
    if (f.texture) names.push_back(f.name);
  return names;
}

std::vector<std::string> TableNames(const std::vector<Unreadable>& files) {
  std::vector<std::string> names;
  for (const Unreadable& f : files)
    if (!f.texture) names.push_back(f.name);
  return names;
}

}  // namespace testutil
