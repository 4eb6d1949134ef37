// The OVM model file and its reader.
//
// The file is a tree of chunks: a 16-bit id, a 32-bit length that counts the 6 header
// bytes, then the body. Everything is little-endian; floats are 32-bit IEEE. The file is one
// main chunk 0x0303 holding the version, the shade-table and texture names, the materials,
// the model name, the segments and at most one camera.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ov_records.h"

// Chunk ids.
enum : uint16_t {
  OVM_MAIN = 0x0303,
  OVM_VERSION = 0x0000,
  OVM_MODEL_NAME = 0x0100,
  OVM_MODEL_VALUE = 0x0101,
  OVM_SEGMENTS = 0x1000,
  OVM_SEG_NAME = 0x1010,
  OVM_SEG_FLAGS = 0x1020,
  OVM_SEG_VERTICES = 0x1030,
  OVM_SEG_FACES = 0x1040,
  OVM_SEG_PIVOT = 0x1F00,
  OVM_SEG_MATRIX = 0x1F10,
  OVM_SEG_ROTATION_KEYS = 0x1F20,
  OVM_SEG_POSITION_KEYS = 0x1F30,
  OVM_SEG_SCALE_KEYS = 0x1F40,
  OVM_SEG_LINKS = 0x1F50,
  OVM_TABLE_NAMES = 0x2000,
  OVM_TEXTURE_NAMES = 0x2010,
  OVM_MATERIALS = 0x2100,
  OVM_MAT_NAME = 0x2101,
  OVM_MAT_METHOD = 0x2102,
  OVM_MAT_TEXTURE = 0x2103,
  OVM_MAT_BASE_COLOR = 0x2104,
  OVM_MAT_SHADES = 0x2105,
  OVM_MAT_SHADE_TABLE = 0x2106,
  OVM_MAT_ENVIRONMENT = 0x2107,
  OVM_MAT_MIPMAP = 0x2108,
  OVM_MAT_COLOR = 0x2109,
  OVM_MAT_END = 0x2199,
  OVM_CAMERA = 0x3000,
};

// Record sizes in the file.
constexpr int OVM_CHUNK_HEADER_SIZE = 6;
constexpr int OVM_VERTEX_SIZE = 18;
constexpr int OVM_FACE_SIZE = 61;
constexpr int OVM_KEY_HEADER_SIZE = 26;
constexpr int OVM_VECTOR_KEY_SIZE = 102;
constexpr int OVM_ROTATION_KEY_SIZE = 122;
constexpr int OVM_CAMERA_SIZE = 113;
constexpr int OVM_CAMERA_KEY_SIZE = 58;
constexpr int OVM_MAX_STRING = 80;         // a string with its 0 byte
constexpr int OVM_MAX_MATERIAL_NAME = 18;  // characters
// What one file can number: the sizes of the reader's maps.
constexpr int OVM_MAX_FILE_TABLES = 32;
constexpr int OVM_MAX_FILE_TEXTURES = 256;
constexpr int OVM_MAX_FILE_MATERIALS = 512;

// Skip flags of OV_LoadOVM.
enum : int32_t {
  OVM_SKIP_MATERIALS = 1,
  OVM_SKIP_TABLES = 2,
  OVM_SKIP_TEXTURES = 4,
  // Registers only the textures that the file's materials name, for a program that keeps a
  // model's materials and not its list of names (SCENEPORT).
  OVM_USED_TEXTURES = 8,
};

// Items of the last model read (or names of the last model written): the editors use them
// as the numbers of items in use.
extern int32_t OV_ModelTableCount;
extern int32_t OV_ModelTextureCount;
extern int32_t OV_ModelMaterialCount;
// What the last file read holds, counted whole: the names of its shade-table and texture
// chunks and the materials of its material chunk, also those beyond what one file can number
// (which are neither registered nor counted above).
struct OV_ModelHoldings {
  int32_t tables, textures, materials;
};
extern OV_ModelHoldings OV_ModelHeld;
// What of the last file read found no room: names and materials beyond what one file can
// number, and those the engine's tables were too full to take.
extern OV_ModelHoldings OV_ModelLeftOut;
// Texture names of the last file read that none of its materials names, left unregistered
// under OVM_USED_TEXTURES; 0 without it.
extern int32_t OV_ModelUnusedTextures;
// For a program that edits the last file read in the engine's tables: a text naming the file,
// what it holds and the limit, for the first kind of item that the tables (or a file) cannot
// hold whole, as "NAME holds 600 materials; at most 512 can be edited."; empty when all fit.
std::string OV_ModelOverLimits(const char* name);

// A texture or shade-table file that the last read named and could not read. Its entry is
// registered all the same, with the name and without an image or rows.
struct OV_LoadFailure {
  bool texture;        // else a shade table
  int32_t number;      // the entry in OV_Textures or OV_ShadeTables
  std::string name;    // as registered (upper case)
  std::string reason;  // OV_LoadFault of its load: "missing", "truncated at byte 300", ...
};
// Filled by each read, in the file's order; cleared when a read starts.
extern std::vector<OV_LoadFailure> OV_ModelLoadFailures;

// How the last OV_LoadOVM or OV_ParseOVM ended: its kind and what the kind needs said.
enum class OV_LoadKind : uint8_t {
  Loaded,     // a model
  Unopened,   // detail: why the file could not be opened ("missing", "a folder", ...)
  Empty,      // the file holds no byte
  Truncated,  // detail: the byte the file ends at, before its main chunk does
  NotModel,   // the file does not begin with a main chunk
  Damaged,    // detail: the innermost chunk that cannot be read, where it starts and why
  NoRoom,     // detail: what memory could not be had for ("the model", "the file")
};
struct OV_LoadOutcome {
  OV_LoadKind kind = OV_LoadKind::Loaded;
  std::string detail;
};
extern OV_LoadOutcome OV_ModelOutcome;
// An outcome as a reason: "" for a model, else "missing", "a folder", "empty", "truncated at
// byte N", "not a model file", "no room for the model", or "damaged: " and the chunk: "damaged:
// chunk 0x1000 at byte 1016 runs 1 byte past the end of the chunk that holds it", "... is
// shorter than its header", "... is too short for what it holds", "... ends with 2 bytes that
// hold no chunk, at byte 90", "chunk 0x0303 at byte 0 ends 4 bytes before the end of the file,
// at byte 700".
std::string OV_LoadReason(const OV_LoadOutcome& outcome);
// The last read's reason (OV_LoadReason of OV_ModelOutcome).
extern char LOVM_Error[160];
// The refusal of the last read for a user, naming the file: "M.OVM is damaged: chunk ..." for
// damage, else "M.OVM: " and the reason.
std::string OV_ModelLoadFault(const char* name);

// Reads a model file: registers its shade tables and textures (the latter through the
// driver slot OVGFX_LoadTexture), adds its materials, renumbers every reference into the
// engine's tables and converts face coordinates and shades into the installed driver's
// units, noting the file's fractions for the save (engine/ov_face_values.h). The top-level
// chunks are taken in three groups, each in file order: the shade-table and texture names, the
// materials, then the rest, so that every reference means what it names wherever the file has
// its chunks. Textures and shade tables are read and registered by their whole names; a
// material, model or segment name longer than its record holds is kept whole in the record's
// `wholeName` for the save, and materials are found by their whole names. Within the file,
// materials of one name are one only when their fields agree. Returns null when the file
// cannot be opened or read whole: not an OVM file, a chunk shorter than its header or that does
// not fit the chunk holding it, bytes past the last child of a chunk or past the main chunk, a
// chunk of a kind the format knows inside a list that does not hold that kind, a count or
// length that does not fit its chunk, a count that disagrees with what its chunk holds (names,
// segments, vertices, faces, keys, camera keys), a face corner naming a vertex its segment does
// not have, a segment sub-chunk before the first segment name, a second of a segment's
// sub-chunks or of the model's name, segment list, name lists, material list or camera, faces
// ahead of their segment's vertices, a material field outside a material, twice in one, or a
// material never ended, hierarchy links inside the model that make no tree (a segment its own
// parent, child or sibling, a circle of links or parents, a segment linked to by two). What
// the format maps is read so: a texture, shade-table or distance-material number beyond its
// list is the list's entry 0, a face material beyond the file's is the file's material 0, a
// texture number of a file without texture names is no texture, a hierarchy link leaving the
// model is none; an over-long string is cut.
OV_Model* OV_LoadOVM(const char* name, int32_t flags);

// Parses a model file held in memory, as OV_LoadOVM does after reading the file.
OV_Model* OV_ParseOVM(const uint8_t* bytes, size_t size, int32_t flags);

