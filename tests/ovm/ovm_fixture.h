// Engine tables and a texture slot for model-file tests, and the golden model file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ovm_bytes.h"

namespace ovmtest {

// Allocates the material table (512), the shade-table list (32) and a texture table (256),
// and installs a texture-load slot that registers names without reading files: every
// texture is 64 x 32 texels unless SetTextureSize names another size.
void SetUpTables(bool floatUnits = false);
void SetTextureSize(const std::string& upperName, int32_t width, int32_t height);
// How many times the installed texture-load slot was called.
int TextureLoads();

// The golden file: every chunk kind, with values that survive a load and a save exactly.
// Tables: "SHADE.TAB" (a file the test writes: value 7, 4 rows, row 2 the identity) and
// "MISSING.TAB". Textures: "WOOD.PCX" (64 x 32) and "STONE.BMP" (320 x 200). Materials
// "BARK" and "ROCK"; model "CUBE"; segments "BODY" (4 vertices, 2 faces, keys, child ARM) and
// "ARM" (3 vertices, 1 face, parent BODY); a camera with two keys.
std::vector<uint8_t> GoldenFile();
// Writes "shade.tab" (lower case on disk) into a folder.
void WriteShadeFile(const std::string& folder);

// Pieces for building other files.
void Material(Bytes& o, const std::string& name, int32_t method, int32_t texture, int32_t shades, uint8_t table);
void Vertex(Bytes& o, float x, float y, float z);
// A face with three vertex indices, front and back material, all fractions the same.
void Face(Bytes& o, uint16_t material, uint16_t back, int32_t a, int32_t b, int32_t c, float u = 0.0f,
          float v = 0.0f, float shade = 0.0f);
void CameraRecord(Bytes& o, int32_t keyCount);
// A main chunk around the body.
std::vector<uint8_t> MainFile(const std::function<void(Bytes&)>& body);
// A 0x1000 chunk holding count segments of n vertices each and one face over vertices 0,1,2.
void SimpleSegments(Bytes& o, int32_t count, int32_t vertices = 3);

}  // namespace ovmtest
