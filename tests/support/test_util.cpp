/*
 * Test helpers for scratch folders, scoped working-folder changes, whole-file reads and writes,
 * and snapshots of a folder tree's files and their contents.
 */
#include "support/test_util.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testutil {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX inside the buffer itself, so pattern then holds the path
  // of the folder it created.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedChdir::ScopedChdir(const std::string& path) {
  // The old folder is saved first; if the change then throws, no object exists and nothing is
  // restored.
  old_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path);
}

ScopedChdir::~ScopedChdir() {
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  // In blocks: byte by byte, a model of tens of MB takes seconds in an unoptimised build.
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  std::vector<char> block(1 << 16);
  // A short last block fails the read but still sets gcount, so its bytes are kept: 70,000 bytes
  // come in as 65,536 then 4,464. A file that cannot be opened gives an empty vector.
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
    bytes.insert(bytes.end(), block.begin(), block.begin() + in.gcount());
  return bytes;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::map<std::string, std::string> FolderSnapshot(const std::string& dir, const std::set<std::string>& skip) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    // Skip names are paths relative to dir; a skipped folder's contents are still walked and
    // recorded.
    if (skip.count(name)) continue;
    // Anything that is not a regular file is recorded as "<folder>".
    files[name] = e.is_regular_file() ? ReadText(e.path().string()) : "<folder>";
  }
  return files;
}

}  // namespace testutil
