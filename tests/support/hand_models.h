// Model files made byte by byte for the editors' end-to-end tests, with the texture and
// shade-table files they name, and a reader of saved files written apart from the engine's,
// so that what a program saved is checked against the file's own layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace handmodel {

// An 8-bit PCX image of w x h with pixel(x, y); the palette spreads the indices over
// distinct colours.
std::vector<uint8_t> Pcx(int w, int h, uint8_t (*pixel)(int x, int y));

// A model holding `textures` texture names, `materials` materials and `tables` shade-table
// names, all different ("T000.PCX", "M000", "S00.TAB", each after `prefix`); material i names
// texture i % textures and table i % tables. One segment with one face on material 0. Every
// texture and table file is written beside it.
void WriteManyItemsModel(const std::string& folder, const std::string& name, int textures, int materials,
                         int tables, const std::string& prefix = "");

// Models of WriteManyItemsModel named "MANY.OVM" for the editors: one beyond each of the
// engine's tables, with the message that refuses it, and one at every limit (no message).
struct ManyItems {
  int textures, materials, tables;
  const char* message;
};
extern const ManyItems kManyItemsCases[4];
// How a program's run ended.
struct Run {
  int code;
  std::string err;
};
// For every case and driver (answers to "Use Direct3D Hardware?"): writes the case's model
// into a new folder and runs the program there (`run`, which saves if it can). A model
// beyond a table must be refused with its message and exit code 1, the folder unchanged; the
// model at the limits must open and be saved, and `opened` checks the saved file against the
// written one.
void ExpectManyItemsHandled(const std::vector<std::string>& drivers,
                            const std::function<Run(const std::string& folder, const std::string& driver)>& run,
                            const std::function<void(const std::vector<uint8_t>& written,
                                                     const std::vector<uint8_t>& saved)>& opened);

// How many entries a folder holds.
size_t FilesIn(const std::string& folder);

// A model whose mapping a save must keep: textures "T64.PCX" (64 x 64) and "STRIPE.PCX"
// (128 x 32), tables "SHADE.TAB" and "GLASS.TAB", materials "CHECK" (T64, 32 shades, SHADE),
// "GOURTEX" (STRIPE, 16 shades, GLASS, mip-mapped with FARTEX) and "FARTEX" (STRIPE, 8
// shades, GLASS). Segments "PLATE" (faces of CHECK, one mapped from 0 to 4) and "BAND" (faces
// of GOURTEX, with u = 0.5, 0.0625, 0.9375, and faces reaching beyond the texture on every
// side). Every u, v and shade is exact in either driver's units, so that a load and a save
// that change nothing give the file's own bits back.
void WriteMappingModel(const std::string& folder, const std::string& name);

// A model without texture names, table "SHADE.TAB": materials "PLAIN" (Gouraud, 32 shades)
// and "NOSHADE" (flat, 0 shades), neither with a texture; segment "SHEET" with two faces of
// PLAIN and one of NOSHADE, all with u and v outside 0..1 and shades other than 0 (beyond 1 on
// NOSHADE). Every value is exact in either driver's units.
void WriteUntexturedModel(const std::string& folder, const std::string& name);

// A model of values that the drivers' units cannot hold, with textures "T64.PCX" (64 x 64)
// and "T1.PCX" (1 x 1), "GONE.PCX" named but missing, and table "SHADE.TAB". Materials, in
// this order: CHECK (T64, 32 shades), GONE (GONE.PCX, 16 shades), ONE (T1, 16 shades), INK,
// LITTEX and COLTEX (0 shades, methods 4, 12 and 48, which draw the face's own shade), NOSHADE
// (flat, 0 shades), GOURTEX (Gouraud-textured, 32 shades) and NEAR (GONE.PCX, distance
// material ONE). Segment
// "ODD" (flags 0): faces of CHECK with fractions off the 16.16 grid, far outside 0..1, NaN and
// infinities. Segment "SIDES" (flags OV_SEG_VISIBLE): a face of each 0-shade method, GONE over
// the back material CHECK, NOSHADE over GOURTEX, and a face of NEAR.
void WriteUnheldValuesModel(const std::string& folder, const std::string& name);

// A model of values no integer holds: segments of four vertices and two faces (materials
// CHECK, GOURTEX (Gouraud-textured) and SHINY (environment-mapped), texture "T64.PCX", table
// "SHADE.TAB"), each with its normals turned with it (flag 0x20) and one key of each kind, one
// segment for each of NaN, 1e30 and infinite rotation keys, position and scale keys far away,
// NaN and infinite, a pivot, a local matrix and vertices of such values, 16-bit limit normals
// turned by a 1e30 quaternion, and texture coordinates of NaN, infinity and -1e30.
void WriteNonFiniteModel(const std::string& folder, const std::string& name);

// A model of one face on texture "ASPECT.PCX" of w x h, corners at u = (0.125, 0.875, 0.875),
// v = (0.875, 0.125, 0.875), material "PLATE" (16 shades, no shade table).
void WriteAspectModel(const std::string& folder, const std::string& name, int w, int h);

// A plate of four faces (a fan round its centre) of one untextured material "WIRE" of render method `method` (the
// wire frame, or a flat method to compare with): base colour 230, orange in the engine's
// palette, and colour 255, 150, 0; every shade 1.0. No texture or table names.
void WriteWireModel(const std::string& folder, const std::string& name, int32_t method);

// The palette indices of the four quadrants of the back texture below (top left, top right,
// bottom left, bottom right), four families far apart in the palette of Pcx: blue, aqua,
// grey and yellow.
constexpr uint8_t kBackFamilies[4] = {8, 51, 128, 255};
// A plate of two faces mapping the whole of "FRONT.PCX" (64 x 64, material "FRONT", 32
// shades), drawn on both sides, the back with "BACK" ("BACK.PCX" of backWidth x backHeight in
// four quadrants of kBackFamilies, 16 shades); the start's camera sees its back. Table
// "SHADE.TAB".
void WriteTwoSidedModel(const std::string& folder, const std::string& name, int backWidth, int backHeight);

// A plate of one face on material "PLATE" ("T64.PCX", 32 shades, "SHADE.TAB") whose corner
// shades lie beyond the range at either end: 1.7, -0.5, then 0.5.
void WriteShadesBeyondRangeModel(const std::string& folder, const std::string& name);

// A model of `faces` faces on material "PLATE" ("T64.PCX", 32 shades, "SHADE.TAB") in ten
// segments, for saves of many writes (a million faces make 61 MB).
void WriteLargeModel(const std::string& folder, const std::string& name, int faces);
// Faces enough for a saved file of three writes of the model writer's 1 MiB, with some to spare.
constexpr int kStoppedSaveFaces = 40000;

// A model that names a texture, a shade table and a material twice, so that the tables hold
// fewer items than the file numbers: textures "A.PCX", "B.PCX", "A.PCX"; tables "S.TAB",
// "T.TAB", "S.TAB"; materials, in file order, "A" (A.PCX, S.TAB), "B" (B.PCX, T.TAB), "A"
// again (the second A.PCX and S.TAB: the same as the first, so one with it), "C" (the second
// A.PCX and S.TAB, mip-mapped with itself as every distance material); every material
// textured, 8 shades. Segment "PAIR": a face of the second "A", then one of "C".
void WriteRepeatedNamesModel(const std::string& folder, const std::string& name);

// A texture name and a shade-table name of 53 characters: the alphabet twice, cut to 49
// letters, then ".PCX" or ".TAB".
std::string LongFileName(const char* extension);
// A plate of one face on material "PLATE" (16 shades) with the texture LongFileName(".PCX")
// and the shade table LongFileName(".TAB").
void WriteLongFileNamesModel(const std::string& folder, const std::string& name);

// A model of one plate segment (4 vertices, two faces of material "PLAIN", texture "T64.PCX",
// table "SHADE.TAB") for each of the names, in order.
void WriteSegmentsModel(const std::string& folder, const std::string& name, const std::vector<std::string>& segments);

// Damaged copies of one small model ("DAMAGED": table "SHADE.TAB", texture "T64.PCX",
// material "CHECK", segment "PLATE", a camera with one key, last), one length field one short
// or one long each (the main chunk, top-level chunks, material and segment sub-chunks, the
// camera), or bytes after the main chunk; then copies whose lengths are right and whose counts,
// order or vertex indices disagree with what they hold (a count of segments, vertices, faces,
// keys, camera keys or names one off, segment sub-chunks ahead of the name, a corner naming a
// vertex beyond the segment's, a second vertex list, face list or segment list, faces ahead of
// the vertices, a material never ended or without its name, a second camera, a segment list in
// the material list and a material in the segment list, counts far beyond what is held or
// below 0, hierarchy links that make no tree). `fault` is what the reader's refusal says after the
// file's name: " is damaged: chunk 0x3000 at byte 700 runs 1 byte past the end of the chunk
// that holds it"; where the wrong length makes the next header read from the wrong place, only
// " is damaged: chunk 0x" (the chunk read there is no chunk the file has).
struct DamagedModel {
  std::string what;
  std::vector<uint8_t> bytes;
  std::string fault;
};
std::vector<DamagedModel> DamagedModels();
// The rows of an editor's damaged-model test, one at a time: "" (the model undamaged), then
// the `what`s in order.
std::vector<std::string> DamagedModelRows();
// A `what` as a test's name: "main one short" -> "MainOneShort"; "" -> "Undamaged".
std::string DamagedTestName(const std::string& what);
// The undamaged model of DamagedModels and the files it names, written into folder.
void WriteUndamagedModel(const std::string& folder, const std::string& name);
// For the damaged model `what` (every one when empty) and every driver: writes it as `file`
// beside the files it names in a new folder and runs the program there (`run`, which tries to
// save). The program must end with code 1, its output holding `before` + `file` + the fault,
// every file of the folder left as it was and none added.
void ExpectDamagedRefused(const std::vector<std::string>& drivers, const std::string& file, const std::string& before,
                          const std::function<Run(const std::string& folder, const std::string& driver)>& run,
                          const std::string& what = "");
// One row of an editor's damaged-model test (program "TINTBOX" or "MAPFACE"): a damaged
// model as ExpectDamagedRefused asks, with the editor's load message; the undamaged one
// ("") opens, saves (code 0) and keeps its segment.
void ExpectDamagedRow(const std::vector<std::string>& drivers, const std::string& program,
                      const std::function<Run(const std::string& folder, const std::string& driver)>& run,
                      const std::string& row);

// What a model file holds, read by the file's layout alone.
struct FileMaterial {
  std::string name;
  int32_t texture = 0;  // file numbers
  uint8_t table = 0;
  uint8_t mipMap = 0;
  uint16_t mips[4] = {};
  int32_t shades = 0;
};
struct FileFace {
  uint16_t material = 0, back = 0;
  uint32_t values[9] = {};  // the bits of u[3], v[3], shade[3]
};
struct FileModel {
  bool ok = false;  // the file's chunks fit each other
  std::string name;
  std::vector<std::string> segmentNames;
  std::vector<std::string> tables, textures;
  std::vector<FileMaterial> materials;
  std::vector<FileFace> faces;  // every segment's, in file order
  std::vector<uint32_t> segmentFlags;
  // The entry of a list of `listed` that a file number names, as the format maps it: a number
  // beyond the list names entry 0.
  static size_t Entry(int64_t number, size_t listed);
  std::string MaterialOf(uint16_t number) const;
  std::string TextureOf(const FileMaterial& m) const;
  std::string TableOf(const FileMaterial& m) const;
  // What a material says: its name, texture, table, shades and distance materials.
  std::string MeaningOf(uint16_t number) const;
};
FileModel ReadModelFile(const std::vector<uint8_t>& bytes);

// Models that a save without an edit must give back as they mean, each with the files it names:
// - "LATE.OVM": its materials chunk ahead of the shade-table and texture names; GTEXA (A.PCX,
//   SHADE.TAB) and GTEXB (B.PCX, T2.TAB), one face of each.
// - "LONG.OVM": model and segment names of 255 characters, a material name of 30 and texture
//   and table names beyond 79 (kLong...).
// - "DISTANCE.OVM": a face PLAIN over the back BACKY, whose distance material FARB no face
//   uses, and a face NESTY, whose distance material MIDN names DEEP, which names NESTY; a
//   material UNUSED.
// - "FLAGS.OVM": a face of OFFREF, whose distance flag is off and whose four distance
//   materials are FARO, which no face uses; segments "PLATE" (flags 0x100, sprite, on 4
//   vertices) and "EDGE" (flags 0xFFFFFFFF, 4 vertices, faces of the environment-mapped SHINY).
// - "APART.OVM": names that differ only after what the records hold: materials
//   kApartMaterialNames (first 18 characters alike), textures kApartTextureNames and tables
//   kApartTableNames (first 79 alike, 86 long; the files differ in size and rows); a material
//   named "" (the second texture and table, 32 shades) between them and three materials "TWICE"
//   (the first texture, table, 32 shades; the second, 16 shades; the first texture, the second
//   table, 16 shades). Segment "FIVE": one face of each material in file order, the first two
//   "TWICE" faces each over the other as back.
// - "BEYOND.OVM": textures "A.PCX" and "B.PCX", table "SHADE.TAB"; materials NEARM (texture 1)
//   and FARM (texture 7, table 5, distance materials 9, 9, 9, 9: all beyond their lists, so
//   A.PCX, SHADE.TAB and NEARM). Segment "PLATE": two faces of FARM. With `alone`, the model
//   "ALONE" of FARM's numbers alone, named "LONE".
void WriteLateNamesModel(const std::string& folder, const std::string& name);
void WriteLongNamesModel(const std::string& folder, const std::string& name);
void WriteDistanceModel(const std::string& folder, const std::string& name);
void WriteFlagsModel(const std::string& folder, const std::string& name);
void WriteApartNamesModel(const std::string& folder, const std::string& name);
void WriteBeyondListsModel(const std::string& folder, const std::string& name);
void WriteBeyondListsModel(const std::string& folder, const std::string& name, bool alone);
// "STRAY.OVM": table "SHADE.TAB" and no texture names; material STRAY (texture 3, table 0, 16
// shades). Segment "PLATE": two faces of material 4, front and back, beyond the list (so STRAY).
void WriteStrayNumbersModel(const std::string& folder, const std::string& name);
extern const std::string kApartMaterialNames[2], kApartTextureNames[2], kApartTableNames[2];
struct KeptModel {
  const char* file;
  const char* what;
  void (*write)(const std::string& folder, const std::string& name);
};
extern const KeptModel kKeptModels[6];
extern const std::string kLongModelName, kLongSegmentName, kLongMaterialName, kLongTextureName, kLongTableName;
// `now` (a save of `was`) names the model and segments as `was` does, with their flags, and
// only textures and tables that `was` names; it holds every material `was`'s faces use or name
// for distance (to any depth, the distance flag on or off), each with the texture, table,
// shades, distance flag and distance materials it had, and every face with its materials and
// the bits of its values.
void ExpectSavedAsMeant(const FileModel& was, const FileModel& now);
// `now` has `was`'s faces: each with its materials by name and the bits of its values.
void ExpectSameFaces(const FileModel& was, const FileModel& now);

}  // namespace handmodel
