/*
 * Starts the engine for fuzz targets the way the programs start it, and gives each input a file in
 * a private folder. Initialize creates that folder, whose path g_folder holds; InFolder enters it
 * and RemoveFolder deletes it when the process exits. While an InFolder lives, WriteInput and
 * WriteFile write relative names into that folder, so the names an input refers to are found
 * beside it. ResetTables allocates the material, shade-table and texture tables again and frees
 * the camera list between inputs.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ddraw/ovglobal.h"
#include "ddraw/softdriver.h"
#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "shell/ov_shell.h"
#include "support/image_bytes.h"

namespace fuzz {
namespace {

// The inputs' folder. It is empty before MakeFolder and after RemoveFolder, which is why
// RemoveFolder returns early on empty.
std::string g_folder;

void RemoveFolder() {
  if (g_folder.empty()) return;
  std::error_code ignored;
  // The error_code overload keeps a failed removal at exit from throwing.
  std::filesystem::remove_all(g_folder, ignored);
  g_folder.clear();
}

void MakeFolder() {
  const char* chosen = std::getenv("ORVANE_FUZZ_TMP");
  std::string base = chosen && *chosen ? chosen : "/dev/shm";
  // A base that cannot be written falls back to the system temporary folder.
  if (access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/orvane-fuzz-XXXXXX";
  // mkdtemp replaces the six X's in place, so the buffer then holds the created path.
  if (!mkdtemp(pattern.data())) {
    std::perror("orvane fuzz: no folder for the inputs");
    std::exit(1);
  }
  g_folder = pattern;
  std::atexit(RemoveFolder);
}

void WriteFile(const char* name, const uint8_t* data, size_t size) {
  // The name is relative, so the file lands in the current working folder.
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(name);
    std::abort();
  }
  size_t done = 0;
  // write may take fewer bytes than asked, so it loops until all are written; zero or an error
  // aborts.
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) {
      std::perror(name);
      std::abort();
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
}

// Frees each camera's keys and its node, then clears both globals so nothing points at freed
// memory.
void FreeCameras() {
  OV_Camera* c = OV_CameraList;
  while (c) {
    OV_Camera* next = c->next;
    std::free(c->keys);
    std::free(c);
    c = next;
  }
  OV_CameraList = nullptr;
  OV_CurrentCamera = nullptr;
}

void WriteNamedFiles() {
  // An 8 x 4 PCX of literal bytes (all below 0xC0) and a 4 x 4 BLK.
  testutil::Bytes pixels;
  for (int i = 0; i < 32; ++i) pixels.push_back(static_cast<uint8_t>(i));
  const testutil::Bytes pcx = testutil::Pcx(8, 4, 8, pixels);
  WriteFile("wood.pcx", pcx.data(), pcx.size());
  // Keeps bytes 0..15 for the 16 pixels of the 4 x 4 block.
  pixels.resize(16);
  const testutil::Bytes blk = testutil::Small(4, 4, pixels);
  WriteFile("tile.blk", blk.data(), blk.size());

  // Value 3, two rows: the identity, then everything darker by half.
  std::vector<uint8_t> tab = {3, 0, 0, 0, 2, 0, 0, 0};
  for (int i = 0; i < 256; ++i) tab.push_back(static_cast<uint8_t>(i));
  // The second row halves each index: for example, 200 maps to 100.
  for (int i = 0; i < 256; ++i) tab.push_back(static_cast<uint8_t>(i / 2));
  WriteFile("shade.tab", tab.data(), tab.size());
}

}  // namespace

// args and prefix are static because *argv points into them after the call returns.
int Initialize(int* argc, char*** argv, bool namedFiles) {
  // A crash inside a reader happens in the inputs' folder: its artifact belongs where the
  // run started, unless the command line says where.
  static std::vector<char*> args;
  static std::string prefix;
  bool named = false;
  for (int i = 0; i < *argc; ++i) {
    const std::string a = (*argv)[i];
    // rfind(..., 0) == 0 is a prefix test.
    if (a.rfind("-artifact_prefix=", 0) == 0 || a.rfind("-exact_artifact_path=", 0) == 0) named = true;
  }
  if (!named) {
    prefix = "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
    args.assign(*argv, *argv + *argc);
    args.push_back(prefix.data());
    // The trailing null keeps argv[argc] null, as a C argument list has it.
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
  }

  setenv("ORVANE_BACKEND", "headless", 1);
  if (!OV_CreateMainWindow(nullptr)) {
    std::fprintf(stderr, "orvane fuzz: no main window\n");
    std::exit(1);
  }
  OV_RendererMode = OV_DRIVER_DDRAW2;
  OV_HardwareMode = 0;
  OV_Init(7500);
  OV_InstallSoftDriver();
  OV_AllocMaterials(512);
  OV_AllocTables(32);
  OVGFX_AllocTextures(256);
  MakeFolder();
  if (namedFiles) {
    // Scoped so that the named files are written into the inputs' folder and the working folder is
    // restored right after.
    InFolder in;
    WriteNamedFiles();
  }
  return 0;
}

InFolder::InFolder() {
  // Saves the working folder for the destructor; failing to save it or to enter the folder aborts.
  if (!getcwd(back_, sizeof back_) || chdir(g_folder.c_str()) != 0) {
    std::perror("orvane fuzz: cannot enter the inputs' folder");
    std::abort();
  }
}

InFolder::~InFolder() {
  if (chdir(back_) != 0) std::abort();
}

const char* WriteInput(const char* name, const uint8_t* data, size_t size) {
  WriteFile(name, data, size);
  return name;
}

void ResetTables() {
  // A second OV_AllocMaterials would leave the first table behind.
  std::free(OV_Materials);
  // Zeroing the count along with the pointer leaves the table empty before OV_AllocMaterials runs
  // again.
  OV_Materials = nullptr;
  OV_MaxMaterials = 0;
  OV_AllocMaterials(512);
  OV_AllocTables(32);
  OVGFX_AllocTextures(256);
  FreeCameras();
}



}  // namespace fuzz
