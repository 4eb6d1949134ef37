// Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/), one small valid file of
// each kind the reader takes. Model files come from the tests' golden file and the project's
// own writer; fonts, logos, the cursor and the archive from the data build; LightWave files
// from the bundled sample and the tests' object builder; the rest from the tests' image
// builders (support/image_bytes.h).
//
//   fuzz_make_corpus <out folder> <data build folder> <source folder>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/tools/ovb_writer.h"
#include "ddraw/ovglobal.h"
#include "ddraw/softdriver.h"
#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_ovm_writer.h"
#include "engine/ov_shade.h"
#include "lwo/lwob.h"
#include "ovm/ovm_fixture.h"
#include "shell/ov_shell.h"
#include "support/image_bytes.h"

namespace {

namespace fs = std::filesystem;
using testutil::Bmp;
using testutil::Bytes;
using testutil::Iff;
using testutil::Put32;
using testutil::Small;

fs::path g_out;

void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path folder = g_out / target;
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
    std::exit(1);
  }
}

Bytes Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// BMP seeds: a palette of `colours` entries (every entry the depth allows when 0) and rows
// padded to 4 bytes, of bytes that differ.
Bytes BmpSeed(int32_t w, int32_t h, int bpp, uint32_t headerSize, uint32_t colours) {
  const uint32_t entries = bpp == 24 ? 0 : (colours ? colours : 1u << bpp);
  const int64_t bits = static_cast<int64_t>(w < 0 ? -w : w) * bpp;
  const uint32_t row = static_cast<uint32_t>(((bits + 31) / 32) * 4);
  const uint32_t rows = static_cast<uint32_t>(h < 0 ? -h : h);
  Bytes palette;
  for (uint32_t i = 0; i < entries; ++i)
    palette.insert(palette.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i), 0});
  Bytes pixels;
  for (uint32_t i = 0; i < row * rows; ++i) pixels.push_back(static_cast<uint8_t>(i * 37 + 5));
  return Bmp(w, h, bpp, palette, pixels, headerSize, colours);
}

// IFF seeds: a CMAP of every colour the planes can index (at most 256).
Bytes IffSeed(const char* type, int w, int h, int planes, int masking, int compression, const Bytes& body) {
  Bytes cmap;
  for (int i = 0; i < (1 << (planes < 8 ? planes : 8)); ++i)
    cmap.insert(cmap.end(), {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i)});
  return Iff(type, w, h, planes, masking, compression, cmap, body);
}

void Images(const fs::path& data) {
  Write("pcx", "ovbw.pcx", Read(data / "ovbw.pcx"));
  Write("pcx", "ovcol.pcx", Read(data / "ovcol.pcx"));
  Write("bmp", "1bit.bmp", BmpSeed(13, 3, 1, 40, 0));
  Write("bmp", "4bit.bmp", BmpSeed(7, -3, 4, 40, 5));
  Write("bmp", "8bit.bmp", BmpSeed(5, 4, 8, 40, 16));
  Write("bmp", "24bit_v5.bmp", BmpSeed(3, 2, 24, 124, 0));
  // ILBM 20 x 3 in 3 planes (rows of 3 x 4 bytes), plain and ByteRun1 with a mask plane.
  Bytes plain;
  for (int i = 0; i < 36; ++i) plain.push_back(static_cast<uint8_t>(i * 29));
  Write("iff", "plain.ilbm", IffSeed("ILBM", 20, 3, 3, 0, 0, plain));
  Bytes packed;
  for (int row = 0; row < 3; ++row) {
    packed.insert(packed.end(), {0x03, 1, 2, 3, 4});           // four literal bytes
    packed.insert(packed.end(), {0xFB, static_cast<uint8_t>(row)});  // a run of six
    packed.insert(packed.end(), {0x80, 0x05, 9, 8, 7, 6, 5, 4});     // a no-op, six literals
  }
  Write("iff", "byterun_mask.ilbm", IffSeed("ILBM", 20, 3, 3, 1, 1, packed));
  Write("iff", "chunky.pbm", IffSeed("PBM ", 5, 2, 8, 0, 1, {0x05, 1, 2, 3, 4, 5, 6, 0xFB, 7}));
  Write("pak", "runs.pak", Small(6, 3, {6, 1, 0, 3, 9, 8, 7, 3, 2, 4, 5, 0, 0, 2, 6, 0, 1}));
  Write("blk", "mcurs1.blk", Read(data / "mcurs1.blk"));
  Bytes pixels;
  for (int i = 0; i < 35; ++i) pixels.push_back(static_cast<uint8_t>(i));
  Write("blk", "7x5.blk", Small(7, 5, pixels));
}

void Tables() {
  Bytes t;
  Put32(t, 7);
  Put32(t, 4);
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < 256; ++i) t.push_back(static_cast<uint8_t>(row == 2 ? i : (i * (row + 1)) / 5));
  Write("shade", "four_rows.tab", t);
  Bytes empty;
  Put32(empty, 0);
  Put32(empty, 0);
  Write("shade", "no_rows.tab", empty);
}

void Archive(const fs::path& data, const fs::path& bin) {
  Write("archive", "guidata.ovb", Read(bin / "guidata.ovb"));
  Bytes tab;
  Put32(tab, 1);
  Put32(tab, 1);
  for (int i = 0; i < 256; ++i) tab.push_back(static_cast<uint8_t>(i));
  Write("archive", "small.ovb",
        OVB_Build(-7, {{"SHADE.TAB", tab}, {"EMPTY", {}}, {"MCURS1.BLK", Read(data / "mcurs1.blk")}}));
  Write("archive", "password.ovb", OVB_Build(12345, {{"A.BLK", Small(1, 1, {5})}}, "SECRET"));
  Write("font", "guifont.jfn", Read(data / "guifont.jfn"));
}

// The golden model as it stands, and as the project's writer writes it after a load with the
// software driver's own texture slots.
void Models(const fs::path& source) {
  const Bytes golden = ovmtest::GoldenFile();
  Write("ovm", "golden.ovm", golden);
  const fs::path folder = fs::temp_directory_path() / "orvane-corpus";
  fs::create_directories(folder);
  fs::current_path(folder);
  ovmtest::WriteShadeFile(folder.string());
  {
    std::ofstream out("golden.ovm", std::ios::binary);
    out.write(reinterpret_cast<const char*>(golden.data()), static_cast<std::streamsize>(golden.size()));
  }
  OV_AllocMaterials(512);
  OV_AllocTables(32);
  OVGFX_AllocTextures(256);
  OV_Model* model = OV_LoadOVM("golden.ovm", 0);
  Bytes saved;
  if (!model || !OV_BuildOVM(model, 1, &saved)) {
    std::fprintf(stderr, "the golden model does not load and save\n");
    std::exit(1);
  }
  Write("ovm", "saved.ovm", saved);
  fs::current_path(source);
  fs::remove_all(folder);
}

void LightWave(const fs::path& source) {
  for (const char* name : {"base.lwo", "pyramid.lwo", "tower.lwo"})
    Write("lwo", name, Read(source / "samples" / "objects" / name));
  // Details after a negative surface number, a concave hexagon, an image and every sub-chunk.
  using namespace lwob;
  Bytes surface;
  Sub(surface, "COLR", {200, 100, 50, 0});
  Sub(surface, "FLAG", {0x01, 0x00});
  Sub(surface, "CTEX", {'P', 'l', 'a', 'n', 'a', 'r', ' ', 'I', 'm', 'a', 'g', 'e', ' ', 'M', 'a', 'p', 0});
  Bytes image;
  Str(image, "WOOD.PCX");
  Sub(surface, "TIMG", image);
  Bytes reflection;
  Sub(reflection, "RTEX", {'X', 0});
  Bytes none;
  Str(none, "(none)");
  Sub(reflection, "TIMG", none);
  const Bytes object =
      File()
          .Chunk("PNTS", Points({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {2, 1, 0}, {0, 3, 0}, {1, 1.5f, 0}, {2, 2, 2}}))
          .Chunk("SRFS", Names({"Wood Grain", "2nd \"shiny\""}))
          .Chunk("POLS", Polygons({{1, {0, 1, 2, 3, 4, 5}, {}},
                                   {-2, {0, 1, 6}, {{1, {1, 2, 6}, {}}, {2, {2, 4, 6}, {}}}},
                                   {1, {4, 5, 6, 0}, {}}}))
          .Chunk("SURF", Surface("Wood Grain", surface))
          .Chunk("SURF", Surface("2nd \"shiny\"", reflection))
          .Build();
  Write("lwo", "details_image.lwo", object);
  Write("lws", "sample.lws", Read(source / "samples" / "sample.lws"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fuzz_make_corpus <out folder> <build folder> <source folder>\n");
    return 2;
  }
  g_out = fs::absolute(argv[1]);
  const fs::path build = fs::absolute(argv[2]);
  const fs::path source = fs::absolute(argv[3]);
  setenv("ORVANE_BACKEND", "headless", 1);
  OV_CreateMainWindow(nullptr);
  OV_Init(50);
  OV_InstallSoftDriver();
  Images(build / "data");
  Tables();
  Archive(build / "data", build / "bin");
  Models(source);
  LightWave(source);
  return 0;
}
