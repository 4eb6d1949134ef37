// Model files that lie: one row per fault. A file that cannot be read gives null and leaves
// the engine's tables as they were; one that can be repaired loads with the repair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_results.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "ovm_fixture.h"
#include "support/owned_model.h"

namespace {

using namespace ovmtest;

using Builder = std::function<std::vector<uint8_t>()>;
using Check = std::function<void(OV_Model*)>;

// A row of the fault table: a name, a builder for the file's bytes and a check on the loaded
// model. An optional step, run after SetUpTables and before parsing, prepares the engine's tables.
struct Row {
  const char* name;
  Builder file;
  Check check;  // null: the file must be refused
  // Stays null for most rows; LoadsWithRepairOrIsRefused calls it only when it is set.
  std::function<void()> before = nullptr;
};

// A main chunk of a name and one segment chunk around the given segment sub-chunks.
std::vector<uint8_t> OneSegment(int32_t count, const std::function<void(Bytes&)>& parts) {
  return MainFile([&](Bytes& o) {
    o.chunk(0x0100, [](Bytes& b) { b.str("M"); });
    o.chunk(0x1000, [&](Bytes& s) {
      // The count is written as given, not taken from what parts adds, so a row can make it
      // disagree with the segments the chunk holds.
      s.i32(count);
      parts(s);
    });
  });
}

// Each name chunk starts a new segment. The reasons below count segments by names and refuse
// sub-chunks that come before the first one.
void Name(Bytes& s, const char* name) {
  s.chunk(0x1010, [&](Bytes& b) { b.str(name); });
}
// Writes a count that always matches the records: vertex i sits at (i, 1, 2).
void Vertices(Bytes& s, int32_t n) {
  s.chunk(0x1030, [&](Bytes& b) {
    b.i32(n);
    for (int32_t i = 0; i < n; ++i) Vertex(b, static_cast<float>(i), 1.0f, 2.0f);
  });
}
// Writes a face list with one face that uses the same material on both sides. Its corners are
// vertex indices a, b and c, and u is passed on to Face.
void OneFace(Bytes& s, uint16_t material, int32_t a, int32_t b, int32_t c, float u = 0.0f) {
  s.chunk(0x1040, [&](Bytes& f) {
    f.i32(1);
    Face(f, material, material, a, b, c, u);
  });
}
// Writes a links chunk (0x1F50) of three 32-bit segment indices; the rows use -1 for no link.
void Links(Bytes& s, int32_t child, int32_t sibling, int32_t parent) {
  s.chunk(0x1F50, [&](Bytes& b) { b.i32(child).i32(sibling).i32(parent); });
}
std::vector<uint8_t> WithMaterials(int32_t n, const std::function<void(Bytes&)>& segments) {
  return MainFile([&](Bytes& o) {
    o.chunk(0x2100, [&](Bytes& m) {
      // Each material gets texture 0, 16 shades and shade table 0, so the materials differ only by
      // name.
      for (int32_t i = 0; i < n; ++i) Material(m, "MAT" + std::to_string(i), 8, 0, 16, 0);
    });
    // Runs after the material list is closed, so materials come before segments in the file.
    segments(o);
  });
}
// A segment model whose segments carry the given links (child, sibling, parent).
std::vector<uint8_t> Hierarchy(const std::vector<std::array<int32_t, 3>>& links) {
  // Each segment holds only a name and its links, so a check on the hierarchy has nothing else to
  // trip on.
  return OneSegment(static_cast<int32_t>(links.size()), [&](Bytes& s) {
    for (size_t k = 0; k < links.size(); ++k) {
      Name(s, ("S" + std::to_string(k)).c_str());
      Links(s, links[k][0], links[k][1], links[k][2]);
    }
  });
}

// Visits the hierarchy the way a renderer does: every top-level segment, then children and
// siblings. Counts visits, so a loop or a shared subtree shows as more than one per segment.
int CountVisits(OV_Model* m) {
  // Visits from every top-level segment are added together. A correct tree gives exactly
  // segmentCount.
  int visits = 0;
  std::function<void(OV_Segment*)> walk = [&](OV_Segment* s) {
    // The bound of 4 × segmentCount stops a loop of links from running forever, and it also limits
    // how deep the recursion through firstChild goes.
    for (; s && visits <= 4 * m->segmentCount; s = s->nextSibling) {
      ++visits;
      walk(s->firstChild);
    }
  };
  for (int32_t i = 0; i < m->segmentCount; ++i) {
    // A segment counts as top-level when no segment names it as firstChild or nextSibling; parent
    // links are not consulted.
    bool isChild = false;
    for (int32_t j = 0; j < m->segmentCount; ++j)
      if (m->segments[j].firstChild == &m->segments[i] || m->segments[j].nextSibling == &m->segments[i]) isChild = true;
    // For the tree row {{1,-1,-1},{-1,2,0},{3,-1,0},{-1,-1,2}}, only segment 0 is top-level. The
    // walk goes 0, child 1, sibling 2, child 3, which gives 4 visits.
    if (!isChild) walk(&m->segments[i]);
  }
  return visits;
}

// Installed as the driver's LoadTexture by one row, so every texture name is answered with "table
// full" instead of a slot.
int32_t FullTextureSlot(const char*) { return OV_TEXTURE_TABLE_FULL; }

// Rows whose check is null must be refused; the others must load and pass their check. The test
// below starts every row from the tables SetUpTables leaves.
const Row kRows[] = {
    // Refused.
    {"MainIdNotOvm", [] { auto f = GoldenFile(); f[0] = 0x04; return f; }, nullptr},
    {"ShorterThanAHeader", [] { return std::vector<uint8_t>{0x03, 0x03, 0x06}; }, nullptr},
    {"EmptyFile", [] { return std::vector<uint8_t>{}; }, nullptr},
    {"MainLengthZero", [] { auto f = GoldenFile(); std::memset(&f[2], 0, 4); return f; }, nullptr},
    {"TruncatedFile", [] { auto f = GoldenFile(); f.resize(f.size() - 10); return f; }, nullptr},
    {"ChildLengthZero",
     [] { return MainFile([](Bytes& o) { o.chunkWithLength(0x0100, 0, [](Bytes& b) { b.str("LOOP"); }); }); },
     nullptr},
    {"ChildLengthBelowHeader",
     [] { return MainFile([](Bytes& o) { o.chunkWithLength(0x4000, 5, [](Bytes& b) { b.zeros(8); }); }); },
     nullptr},
    {"MaterialSubChunkLengthZero",
     [] {
       // The 0x2102 sub-chunk claims length 0, below the 6 bytes its id and length take. A reader
       // that trusted it would never move past it.
       return MainFile([](Bytes& o) {
         o.chunk(0x2100, [](Bytes& m) { m.chunkWithLength(0x2102, 0, [](Bytes& b) { b.i32(1); }); });
       });
     },
     nullptr},
    {"NegativeSegmentCount", [] { return OneSegment(-1, [](Bytes&) {}); }, nullptr},
    {"HugeSegmentCount", [] { return OneSegment(0x7FFFFFFF, [](Bytes& s) { Name(s, "A"); }); }, nullptr},
    {"VertexCountPastChunk",
     [] {
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         s.chunk(0x1030, [](Bytes& b) {
           // Claims ten 18-byte vertices but holds one.
           b.i32(10);
           Vertex(b, 0, 0, 0);
         });
       });
     },
     nullptr},
    {"NegativeVertexCount",
     [] {
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         // A negative count with no records after it.
         s.chunk(0x1030, [](Bytes& b) { b.i32(-5); });
       });
     },
     nullptr},
    {"FaceCountWrappingIn32Bits",  // 70409300 x 61 is 4 modulo 2^32
     [] {
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         Vertices(s, 3);
         // Face records are 61 bytes, as the FractionsOutsideThirtyTwoBits row writes field by
         // field. The chunk holds exactly one, while the count claims over seventy million.
         s.chunk(0x1040, [](Bytes& b) { b.i32(70409300).zeros(61); });
       });
     },
     nullptr},
    {"RotationKeysPastChunk",
     [] {
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         // Rotation keys are 122 bytes, so this chunk holds one key against a count of 2.
         s.chunk(0x1F20, [](Bytes& b) { b.i32(2).zeros(122); });
       });
     },
     nullptr},
    {"ScaleKeysNegative",
     [] {
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         // A scale key count of -1 with nothing after it.
         s.chunk(0x1F40, [](Bytes& b) { b.i32(-1); });
       });
     },
     nullptr},
    {"CameraKeysPastChunk",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x3000, [](Bytes& c) {
           // Camera keys are 58 bytes. This chunk holds one key after a record that counts three.
           CameraRecord(c, 3);
           c.zeros(58);
         });
       });
     },
     nullptr},
    {"CameraKeysNegative",
     [] { return MainFile([](Bytes& o) { o.chunk(0x3000, [](Bytes& c) { CameraRecord(c, -2); }); }); }, nullptr},
    {"CameraShorterThanRecord",
     [] { return MainFile([](Bytes& o) { o.chunk(0x3000, [](Bytes& c) { c.zeros(100); }); }); }, nullptr},
    {"NameCountPastChunk",
     [] { return MainFile([](Bytes& o) { o.chunk(0x2010, [](Bytes& b) { b.u16(5).str("A.PCX").str("B.PCX"); }); }); },
     nullptr},
    {"NameListWithoutCount",
     [] { return MainFile([](Bytes& o) { o.chunk(0x2000, [](Bytes& b) { b.u8(1); }); }); }, nullptr},
    {"FacesBeforeVertices",
     [] {
       // A face list with no vertex list before it, so its corners name vertices that do not exist
       // yet.
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         OneFace(s, 0, 0, 1, 2);
         Vertices(s, 3);
       });
     },
     nullptr},
    {"SecondVertexList",
     [] {
       // The second vertex list would replace the vertices the earlier face already points into.
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         Vertices(s, 3);
         OneFace(s, 0, 0, 1, 2);
         Vertices(s, 1);
       });
     },
     nullptr},
    {"MatrixShorterThan64Bytes",
     [] {
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         // The local matrix needs 64 bytes (16 floats), but only 8 are present.
         s.chunk(0x1F10, [](Bytes& b) { b.zeros(8); });
       });
     },
     nullptr},
    {"LinksShorterThan12Bytes",
     [] {
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         // The links chunk needs three 32-bit indices, but only one is present.
         s.chunk(0x1F50, [](Bytes& b) { b.i32(0); });
       });
     },
     nullptr},
    {"RenderMethodShorterThan4Bytes",
     [] {
       // The render method is read as 4 bytes, but the chunk holds 2.
       return MainFile([](Bytes& o) { o.chunk(0x2100, [](Bytes& m) { m.chunk(0x2102, [](Bytes& b) { b.u16(1); }); }); });
     },
     nullptr},

    // A file that disagrees with itself is never read in part.
    {"VertexIndicesOutsideTheSegment",
     [] {
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         Vertices(s, 3);
         // Each corner is outside 0..2: one is negative, one is just past the end and one is far
         // past it.
         OneFace(s, 0, -1, 3, 0x7FFFFFFF);
       });
     },
     nullptr},
    {"SubChunksBeforeTheFirstName",
     [] {
       return OneSegment(1, [](Bytes& s) {
         // The flag word and vertices come before any name, so no segment exists yet to hold them.
         s.chunk(0x1020, [](Bytes& b) { b.u32(0x80); });
         Vertices(s, 3);
         Name(s, "A");
       });
     },
     nullptr},
    {"MoreNamesThanTheSegmentCount",
     [] {
       return OneSegment(1, [](Bytes& s) {
         // A second name starts a second segment, which the count of 1 does not allow.
         Name(s, "A");
         Name(s, "B");
         Vertices(s, 3);
         OneFace(s, 0, 0, 1, 2);
       });
     },
     nullptr},
    {"FewerNamesThanTheSegmentCount",
     [] {
       // Three segments are counted, but one name starts only one.
       return OneSegment(3, [](Bytes& s) {
         Name(s, "A");
         Vertices(s, 3);
       });
     },
     nullptr},
    {"SecondSegmentList",
     [] {
       return MainFile([](Bytes& o) {
         // Each call writes a complete segment list, so the model gets two.
         SimpleSegments(o, 1);
         SimpleSegments(o, 1);
       });
     },
     nullptr},
    {"SecondKeyList",
     [] {
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         // The first list holds one 102-byte position key; the second list with the same id is
         // refused even though it is empty.
         s.chunk(0x1F30, [](Bytes& b) { b.i32(1).zeros(102); });
         s.chunk(0x1F30, [](Bytes& b) { b.i32(0); });
       });
     },
     nullptr},
    {"MaterialFieldTwice",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x2100, [](Bytes& m) {
           m.chunk(0x2101, [](Bytes& b) { b.str("M"); });
           m.chunk(0x2105, [](Bytes& b) { b.i32(16); });
           // The second number of shades would silently overwrite the first. 0x2199 closes the
           // material.
           m.chunk(0x2105, [](Bytes& b) { b.i32(8); });
           m.chunk(0x2199, [](Bytes&) {});
         });
       });
     },
     nullptr},

    // Repaired.
    {"UnknownChunkIsSkipped",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x0100, [](Bytes& b) { b.str("BEFORE"); });
         // The unknown chunk has a valid length, so it is skipped whole and the name written
         // before it is kept.
         o.chunk(0x4000, [](Bytes& b) { b.zeros(33); });
         SimpleSegments(o, 1);
       });
     },
     [](OV_Model* m) {
       EXPECT_STREQ(m->name, "BEFORE");
       EXPECT_EQ(m->segmentCount, 1);
     }},
    // Read in part, it would be saved without what lies past its parent.
    {"ChildPastParentIsRefused",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x0100, [](Bytes& b) { b.str("KEPT"); });
         // The trailing argument adds 100 to the declared length beyond what the body holds, so
         // the segment list claims bytes past the end of the main chunk.
         o.chunk(0x1000, [](Bytes& s) { s.i32(0); }, 100);
       });
     },
     nullptr},
    {"MoreTableNamesThanAFileCanNumber",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x2000, [](Bytes& b) {
           b.u16(40);
           // Forty distinct table names, more than the 32 that the assertions below allow.
           for (int i = 0; i < 40; ++i) b.str("T" + std::to_string(i) + ".TAB");
         });
       });
     },
     [](OV_Model*) {
       // The first 32 names are registered in file order. The rest are dropped without refusing
       // the model.
       EXPECT_EQ(OV_ModelTableCount, 32);
       EXPECT_EQ(OV_FindTable("T31.TAB"), 31);
       EXPECT_EQ(OV_FindTable("T32.TAB"), OV_TABLE_NOT_FOUND);
     }},
    {"MoreTextureNamesThanAFileCanNumber",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x2010, [](Bytes& b) {
           // 300 texture names, so 256 are registered and each of those is loaded once.
           b.u16(300);
           for (int i = 0; i < 300; ++i) b.str("X" + std::to_string(i) + ".PCX");
         });
       });
     },
     [](OV_Model*) {
       EXPECT_EQ(OV_ModelTextureCount, 256);
       EXPECT_EQ(TextureLoads(), 256);
     }},
    {"MoreMaterialsThanAFileCanNumber",
     [] {
       return WithMaterials(600, [](Bytes& o) {
         o.chunk(0x1000, [](Bytes& s) {
           s.i32(1);
           Name(s, "A");
           Vertices(s, 3);
           // The face names material 550, which the file lists but which is past the 512 that were
           // registered.
           OneFace(s, 550, 0, 1, 2);
         });
       });
     },
     [](OV_Model* m) {
       EXPECT_EQ(OV_ModelMaterialCount, 512);
       EXPECT_STREQ(OV_Materials[511].name, "MAT511");
       EXPECT_EQ(OV_FindMaterial("MAT512"), OV_MATERIAL_NOT_FOUND);
       // A material number without a registered slot falls back to slot 0.
       EXPECT_EQ(m->segments[0].faces[0].material, 0);
     }},
    {"MaterialTableNumbersOutOfRange",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x2010, [](Bytes& b) { b.u16(1).str("A.PCX"); });
         o.chunk(0x2100, [](Bytes& m) {
           // NEG names texture -3 and table 200, and BEYOND names texture 5 and table 31. The file
           // lists only one texture and no tables.
           Material(m, "NEG", 8, -3, 16, 200);
           Material(m, "BEYOND", 8, 5, 16, 31);
         });
       });
     },
     [](OV_Model*) {
       // Texture and table numbers that are outside the file's name lists both become 0.
       EXPECT_EQ(OV_Materials[0].texture, 0);
       EXPECT_EQ(OV_Materials[0].shadeTable, 0);
       EXPECT_EQ(OV_Materials[1].texture, 0);
       EXPECT_EQ(OV_Materials[1].shadeTable, 0);
     }},
    {"TextureTableFullIsNeverANumber",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x2010, [](Bytes& b) { b.u16(2).str("A.PCX").str("B.PCX"); });
         // Texture 1 is B.PCX, but the driver installed by before answers "table full" for every
         // load.
         o.chunk(0x2100, [](Bytes& m) { Material(m, "M", 8, 1, 16, 0); });
       });
     },
     [](OV_Model*) { EXPECT_EQ(OV_Materials[0].texture, 0); },
     [] { OVGFX_Driver.LoadTexture = FullTextureSlot; }},
    {"ShadeTableListFullIsNeverANumber",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x2000, [](Bytes& b) { b.u16(1).str("NEW.TAB"); });
         o.chunk(0x2100, [](Bytes& m) { Material(m, "M", 8, 0, 16, 0); });
       });
     },
     [](OV_Model*) { EXPECT_EQ(OV_Materials[0].shadeTable, 0); },
     [] {
       // A list of one slot, filled here, leaves NEW.TAB no place.
       OV_AllocTables(1);
       OV_AddTable("OLD.TAB", 0, 0, nullptr);
     }},
    {"MaterialTableFullIsNeverANumber",
     [] {
       return WithMaterials(2, [](Bytes& o) {
         o.chunk(0x1000, [](Bytes& s) {
           s.i32(1);
           Name(s, "A");
           Vertices(s, 3);
           OneFace(s, 1, 0, 1, 2);
         });
       });
     },
     [](OV_Model* m) { EXPECT_EQ(m->segments[0].faces[0].material, 0); },
     [] {
       OV_Material filler{};
       // 512 fillers make the material table full before the file's materials arrive.
       for (int i = 0; i < 512; ++i) {
         std::snprintf(filler.name, sizeof(filler.name), "F%d", i);
         OV_AddMaterial(&filler);
       }
     }},
    {"FaceMaterialBeyondTheFilesMaterials",
     [] {
       return WithMaterials(1, [](Bytes& o) {
         o.chunk(0x1000, [](Bytes& s) {
           s.i32(2);
           Name(s, "A");
           Vertices(s, 3);
           // Both 600 and 5 are past the file's single material.
           OneFace(s, 600, 0, 1, 2);
           Name(s, "B");
           Vertices(s, 3);
           OneFace(s, 5, 0, 1, 2);
         });
       });
     },
     // The file's material 0, not the table's.
     [](OV_Model* m) {
       // OTHER holds slot 0, so the file's material 0 is in slot 1.
       EXPECT_EQ(m->segments[0].faces[0].material, 1);
       EXPECT_EQ(m->segments[1].faces[0].material, 1);
     },
     [] {
       OV_Material other{};
       std::strcpy(other.name, "OTHER");  // the file's material lands in slot 1
       OV_AddMaterial(&other);
     }},
    // A number one past the list is beyond it too.
    {"FaceMaterialJustBeyondTheFilesMaterials",
     [] {
       return WithMaterials(2, [](Bytes& o) {
         o.chunk(0x1000, [](Bytes& s) {
           s.i32(1);
           Name(s, "A");
           Vertices(s, 3);
           // The file lists materials 0 and 1, so 2 is the first number past them.
           OneFace(s, 2, 0, 1, 2);
         });
       });
     },
     [](OV_Model* m) { EXPECT_EQ(m->segments[0].faces[0].material, 1); },
     [] {
       OV_Material other{};
       std::strcpy(other.name, "OTHER");  // the file's materials land in slots 1 and 2
       OV_AddMaterial(&other);
     }},
    {"FaceMaterialBeyondTheTableWithoutMaterials",
     [] {
       return OneSegment(2, [](Bytes& s) {
         Name(s, "A");
         Vertices(s, 3);
         // With no material list in the file, 600 is replaced by 0.
         OneFace(s, 600, 0, 1, 2);
         Name(s, "B");
         Vertices(s, 3);
         OneFace(s, 7, 0, 1, 2);
       });
     },
     [](OV_Model* m) {
       EXPECT_EQ(m->segments[0].faces[0].material, 0);
       // With no material list in the file, 7 is left as written.
       EXPECT_EQ(m->segments[1].faces[0].material, 7);  // kept as stored
     }},
    // A file without texture names names no texture, whatever an earlier file put in slot 0:
    // its faces take the units of no texture (u 0.5 stays 0, not 32 texels).
    {"TextureNumberOfAFileWithoutTextureNames",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x2100, [](Bytes& m) { Material(m, "UNNAMED", 8, 3, 16, 0); });
         o.chunk(0x1000, [](Bytes& s) {
           s.i32(1);
           Name(s, "A");
           Vertices(s, 3);
           // The u value 0.5 would become 32 texels if the EARLIER.PCX slot were taken as this
           // material's texture.
           OneFace(s, 0, 0, 1, 2, 0.5f);
         });
       });
     },
     [](OV_Model* m) {
       const OV_Material& material = OV_Materials[m->segments[0].faces[0].material];
       EXPECT_STREQ(material.name, "UNNAMED");
       EXPECT_EQ(OV_MaterialTexture(material), nullptr);
       EXPECT_EQ(m->segments[0].faces[0].u[0].fixed(), 0);
     },
     [] { ASSERT_EQ(OVGFX_LoadTexture("EARLIER.PCX"), 0); }},
    // Read into empty tables, as the editors read, such a material has the empty slot 0.
    {"TextureNumberOfAFileWithoutTextureNamesIntoEmptyTables",
     [] {
       return MainFile([](Bytes& o) { o.chunk(0x2100, [](Bytes& m) { Material(m, "UNNAMED", 8, 3, 16, 0); }); });
     },
     [](OV_Model*) {
       EXPECT_EQ(OV_Materials[0].texture, 0);
       // The material's texture number is 0, but it still resolves to no texture.
       EXPECT_EQ(OV_MaterialTexture(OV_Materials[0]), nullptr);
     }},
    {"HierarchyLinkOutsideTheModel", [] { return Hierarchy({{7, -2, 2}, {-1, -1, -1}}); },
     [](OV_Model* m) {
       // Links to 7 and 2 fall outside two segments and -2 is negative, so all three become null
       // rather than pointers out of the array.
       EXPECT_EQ(m->segments[0].firstChild, nullptr);
       EXPECT_EQ(m->segments[0].nextSibling, nullptr);
       EXPECT_EQ(m->segments[0].parent, nullptr);
     }},
    // Links inside the model that make no tree: a save would write them back, a walk of the
    // hierarchy would reach a segment twice or never end.
    {"ChildLinksInACircle", [] { return Hierarchy({{1, -1, -1}, {0, -1, -1}}); }, nullptr},
    {"SiblingLinkToItself", [] { return Hierarchy({{-1, 0, -1}}); }, nullptr},
    {"OneChildOfTwoParents", [] { return Hierarchy({{2, 1, -1}, {2, -1, -1}, {-1, -1, 0}}); }, nullptr},
    {"LongSiblingCircle", [] { return Hierarchy({{-1, 1, -1}, {-1, 2, -1}, {-1, 3, -1}, {-1, 0, -1}}); }, nullptr},
    {"ParentLinksInACircle", [] { return Hierarchy({{-1, -1, 1}, {-1, -1, 2}, {-1, -1, 0}}); }, nullptr},
    // A tree: every segment reached once.
    {"HierarchyOfChildrenAndSiblings", [] { return Hierarchy({{1, -1, -1}, {-1, 2, 0}, {3, -1, 0}, {-1, -1, 2}}); },
     [](OV_Model* m) {
       EXPECT_EQ(m->segments[0].firstChild, &m->segments[1]);
       EXPECT_EQ(m->segments[1].nextSibling, &m->segments[2]);
       EXPECT_EQ(m->segments[2].firstChild, &m->segments[3]);
       EXPECT_EQ(m->segments[3].parent, &m->segments[2]);
       // CountVisits confirms that the links form a tree and reach each segment once.
       EXPECT_EQ(CountVisits(m), 4);
     }},
    // The matrix is read as its 64 bytes, and nothing of the chunk after it.
    {"LocalMatrixWithoutKeys",
     [] {
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         s.chunk(0x1F10, [](Bytes& b) {
           // The values 0 to 15 let the check see the last float land in localMatrix[15].
           for (int k = 0; k < 16; ++k) b.f32(static_cast<float>(k));
         });
         // The links chunk right after the matrix must not be read as matrix or key data.
         Links(s, -1, -1, -1);
       });
     },
     [](OV_Model* m) {
       // Index 15 holds 15.0, so exactly the 16 matrix floats were taken.
       EXPECT_EQ(m->segments[0].localMatrix[15], 15.0f);
       EXPECT_EQ(m->segments[0].rotationKeyCount, 0);
       EXPECT_EQ(m->segments[0].rotationKeys, nullptr);
     }},
    {"SpriteWithTooFewVertices",
     [] {
       return OneSegment(2, [](Bytes& s) {
         // SMALL sets both flag bits on only 3 vertices; WHOLE sets one bit on 5.
         Name(s, "SMALL");
         s.chunk(0x1020, [](Bytes& b) { b.u32(0x100 | 0x80); });
         Vertices(s, 3);
         Name(s, "WHOLE");
         s.chunk(0x1020, [](Bytes& b) { b.u32(0x100); });
         Vertices(s, 5);
       });
     },
     // Kept as the file has it, for a save; drawing tells a segment too small to be a sprite.
     [](OV_Model* m) {
       // Both flag words are kept as the file wrote them, even for a segment with too few
       // vertices.
       EXPECT_EQ(m->segments[0].flags, 0x180u);
       EXPECT_EQ(m->segments[1].flags, 0x100u);
     }},
    // What is read and ignored may stand twice: nothing of it is lost.
    {"VersionAndValueTwice",
     [] {
       return MainFile([](Bytes& o) {
         for (int k = 0; k < 2; ++k) {
           // Chunks 0x0000 and 0x0101 are read and ignored, so writing each of them twice is
           // allowed.
           o.chunk(0x0000, [](Bytes& b) { b.f32(2.5f); });
           o.chunk(0x0101, [](Bytes& b) { b.i32(0); });
         }
         o.chunk(0x0100, [](Bytes& b) { b.str("TWICE"); });
       });
     },
     [](OV_Model* m) { EXPECT_STREQ(m->name, "TWICE"); }},
    {"UnterminatedString",
     [] { return MainFile([](Bytes& o) { o.chunk(0x0100, [](Bytes& b) { b.u8('C').u8('U'); }); }); },
     [](OV_Model* m) { EXPECT_STREQ(m->name, "CU"); }},
    {"OverlongString",
     [] { return MainFile([](Bytes& o) { o.chunk(0x0100, [](Bytes& b) { b.str(std::string(200, 'N')); }); }); },
     [](OV_Model* m) { EXPECT_EQ(std::strlen(m->name), 79u); }},
    {"EightyByteMaterialName",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x2100, [](Bytes& m) {
           m.chunk(0x2101, [](Bytes& b) {
             // 80 bytes with no terminator: the letters a to z repeated.
             for (int i = 0; i < 80; ++i) b.u8('a' + i % 26);
           });
           m.chunk(0x2199, [](Bytes&) {});
         });
       });
     },
     [](OV_Model*) { EXPECT_STREQ(OV_Materials[0].name, "ABCDEFGHIJKLMNOPQR"); }},
    {"EmptyMaterialName",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x2100, [](Bytes& m) {
           // The first material has an empty name and still holds slot 0, which puts REAL in slot
           // 1.
           Material(m, "", 8, 0, 16, 0);
           Material(m, "REAL", 8, 0, 16, 0);
         });
       });
     },
     [](OV_Model*) {
       // An empty name is a name: the material holds its own slot.
       EXPECT_TRUE(OV_MaterialUsed(OV_Materials[0]));
       EXPECT_STREQ(OV_Materials[0].name, "");
       EXPECT_STREQ(OV_Materials[1].name, "REAL");
       EXPECT_EQ(OV_ModelMaterialCount, 2);
     }},
    // A model of one camera without keys read first, then one of a key at a negative frame.
    {"CameraWithoutKeysAndWithNegativeFrames",
     [] {
       return MainFile([](Bytes& o) {
         o.chunk(0x3000, [](Bytes& c) {
           CameraRecord(c, 1);
           // One key whose 32-bit frame is -40, followed by the key's other 54 bytes.
           c.i32(-40).zeros(54);
         });
       });
     },
     [](OV_Model*) {
       OV_Camera* first = OV_GetFirstCamera();
       ASSERT_NE(first, nullptr);
       EXPECT_EQ(first->keys, nullptr);
       // A camera without keys ends at frame 0.
       EXPECT_EQ(first->lastFrame, 0);
       ASSERT_NE(first->next, nullptr);
       EXPECT_EQ(first->next->keyCount, 1);
       // A negative frame does not lower lastFrame below 0.
       EXPECT_EQ(first->next->lastFrame, 0);
     },
     [] {
       // The model read in this step is released at once. Its camera stays first in the list,
       // which the check then reads.
       const std::vector<uint8_t> keyless = MainFile([](Bytes& o) { o.chunk(0x3000, [](Bytes& c) { CameraRecord(c, 0); }); });
       // Holding the result in a temporary ModelPtr frees the model at the end of this line.
       ASSERT_NE(testutil::ModelPtr(OV_ParseOVM(keyless.data(), keyless.size(), 0)), nullptr);
     }},
    {"SecondCamera",
     [] {
       return MainFile([](Bytes& o) {
         // A model may hold one camera, so the second 0x3000 chunk causes a refusal.
         o.chunk(0x3000, [](Bytes& c) { CameraRecord(c, 0); });
         o.chunk(0x3000, [](Bytes& c) { CameraRecord(c, 0); });
       });
     },
     nullptr},
    {"NoSegments", [] { return MainFile([](Bytes& o) { o.chunk(0x0100, [](Bytes& b) { b.str("E"); }); }); },
     [](OV_Model* m) {
       EXPECT_EQ(m->segmentCount, 0);
       // With no segments, the model's bounds stay zero.
       EXPECT_EQ(m->bounds.radius, 0.0f);
       EXPECT_EQ(m->bounds.maxX, 0.0f);
     }},
    {"SegmentWithoutVertices", [] { return OneSegment(1, [](Bytes& s) { Name(s, "A"); }); },
     [](OV_Model* m) {
       EXPECT_EQ(m->segments[0].vertexCount, 0);
       // A segment with a name and no vertices loads with zero bounds.
       EXPECT_EQ(m->segments[0].bounds.radius, 0.0f);
     }},
    {"FractionsOutsideThirtyTwoBits",
     [] {
       return OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         Vertices(s, 3);
         s.chunk(0x1040, [](Bytes& b) {
           // Face fields written in order: count 1, two 16-bit materials and three 32-bit corners.
           b.i32(1).u16(0).u16(0).i32(0).i32(1).i32(2);
           // The three u values, then the three v values, then the three shades, 36 bytes in all,
           // followed by 9 bytes that fill the 61-byte record.
           b.f32(NAN).f32(1e30f).f32(-1e30f);
           b.f32(INFINITY).f32(-INFINITY).f32(0.5f);
           b.f32(NAN).f32(1e30f).f32(0.5f);
           b.zeros(9);
         });
       });
     },
     [](OV_Model* m) {
       const OV_Face& f = m->segments[0].faces[0];
       // NaN becomes 0, and 1e30 or infinity, scaled by 1024 texels, is clamped to ±INT32_MAX.
       EXPECT_EQ(f.u[0].fixed(), 0);
       EXPECT_EQ(f.u[1].fixed(), INT32_MAX);
       EXPECT_EQ(f.u[2].fixed(), -INT32_MAX);
       EXPECT_EQ(f.v[0].fixed(), INT32_MAX);
       EXPECT_EQ(f.v[1].fixed(), -INT32_MAX);
       // The shade NaN also becomes 0, even under 1000 shades.
       EXPECT_EQ(f.shade[0].fixed(), 0);
     },
     [] {
       // A material with a texture and shades, so that every value is held in 16.16 units.
       OV_Textures[0].name = strdup("BIG.PCX");
       // Slot 0 is given a 1024 by 1024 texture. The face's material 0 keeps number 0 and so names
       // BIG, which puts every fraction on a large scale.
       OV_Textures[0].width = OV_Textures[0].height = 1024;
       OV_Material big{};
       std::strcpy(big.name, "BIG");
       big.shades = 1000;
       OV_AddMaterial(&big);
     }},
};

// Lets gtest print a row by its name rather than by the bytes of its function members.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Hostile : public testing::TestWithParam<Row> {};

// Each row runs on the tables SetUpTables leaves, with before applied on top, and is parsed from
// memory.
TEST_P(Hostile, LoadsWithRepairOrIsRefused) {
  const Row& row = GetParam();
  SetUpTables();
  if (row.before) row.before();
  const std::vector<uint8_t> file = row.file();
  const testutil::ModelPtr model(OV_ParseOVM(file.data(), file.size(), 0));
  // A refused row must also leave no trace in the shared tables.
  if (!row.check) {
    EXPECT_EQ(model, nullptr);
    // Nothing of a refused file reaches the engine's tables.
    EXPECT_EQ(TextureLoads(), 0);
    // Material slot 0 has no name, shade table 0 has no name and no camera is listed, so nothing
    // from the file was registered.
    EXPECT_EQ(OV_Materials[0].name[0], 0);
    EXPECT_EQ(OV_ShadeTables[0].name, nullptr);
    EXPECT_EQ(OV_GetFirstCamera(), nullptr);
    return;
  }
  ASSERT_NE(model, nullptr);
  row.check(model.get());
}

// The row names become test names, so each name must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, Hostile, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A refused file says why; a chunk that cannot be read is named by where it starts, the
// innermost one where chunks nest.
TEST(HostileReasons, RefusalsSayWhy) {
  // Each case has its own file and the exact text LOVM_Error must hold after the refusal.
  SetUpTables();
  const std::vector<uint8_t> golden = GoldenFile();
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    std::string reason;
  } cases[] = {
      {"empty", {}, "empty"},
      {"other id", [&] { auto f = golden; f[0] = 0x04; return f; }(), "not a model file"},
      {"one byte", {0x03}, "not a model file"},
      {"half a header", {0x03, 0x03, 0x06}, "truncated at byte 3"},
      {"cut short", std::vector<uint8_t>(golden.begin(), golden.end() - 10),
       "truncated at byte " + std::to_string(golden.size() - 10)},
      {"main length 0", [&] { auto f = golden; std::memset(&f[2], 0, 4); return f; }(),
       "damaged: chunk 0x0303 at byte 0 is shorter than its header"},
      {"child below a header",
       MainFile([](Bytes& o) { o.chunkWithLength(0x4000, 5, [](Bytes& b) { b.zeros(8); }); }),
       "damaged: chunk 0x4000 at byte 6 is shorter than its header"},
      {"segment count", OneSegment(-1, [](Bytes&) {}),
       "damaged: chunk 0x1000 at byte 14 counts -1 segments and holds 0"},  // after the 8-byte name chunk
      {"vertex count", OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         // The vertex chunk comes after the main header (6 bytes), the name chunk (8 bytes), the
         // segment header (6 bytes), the count (4 bytes) and the name "A" (8 bytes), which puts it
         // at byte 32.
         s.chunk(0x1030, [](Bytes& b) { b.i32(10); });
       }),
       // in the segment chunk at 14: its header, its count, the name chunk, this one
       "damaged: chunk 0x1030 at byte 32 counts 10 vertices and holds 0"},
      {"last vertex cut", OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         // One 18-byte vertex plus 17 bytes leaves the second vertex one byte short.
         s.chunk(0x1030, [](Bytes& b) { b.i32(2); Vertex(b, 0, 0, 0); b.zeros(17); });
       }),
       "damaged: chunk 0x1030 at byte 32 is too short for what it holds"},
      // Counts far from what the chunk holds, or negative, say both.
      {"segment count far beyond", OneSegment(1000, [](Bytes& s) { Name(s, "A"); }),
       "damaged: chunk 0x1000 at byte 14 counts 1000 segments and holds 1"},
      {"vertex count negative", OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         // When the count is negative, the message still gives how many records the chunk holds.
         s.chunk(0x1030, [](Bytes& b) { b.i32(-3); for (int i = 0; i < 3; ++i) Vertex(b, 0, 0, 0); });
       }),
       "damaged: chunk 0x1030 at byte 32 counts -3 vertices and holds 3"},
      {"vertex count one beyond", OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         s.chunk(0x1030, [](Bytes& b) { b.i32(5); for (int i = 0; i < 4; ++i) Vertex(b, 0, 0, 0); });
       }),
       "damaged: chunk 0x1030 at byte 32 counts 5 vertices and holds 4"},
      {"vertex count far beyond, bytes after", OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         // The leftover bytes that make up no whole vertex are named too.
         s.chunk(0x1030, [](Bytes& b) { b.i32(10); Vertex(b, 0, 0, 0); b.zeros(5); });
       }),
       "damaged: chunk 0x1030 at byte 32 counts 10 vertices and holds 1 and 5 bytes"},
      {"fewer names than counted",
       MainFile([](Bytes& o) { o.chunk(0x2010, [](Bytes& b) { b.u16(3).str("A.PCX").str("B.PCX"); }); }),
       "damaged: chunk 0x2010 at byte 6 counts 3 names and holds 2"},
      {"camera keys far beyond",
       MainFile([](Bytes& o) { o.chunk(0x3000, [](Bytes& c) { CameraRecord(c, 1000); c.zeros(58); }); }),
       "damaged: chunk 0x3000 at byte 6 counts 1000 keys and holds 1"},
      // A chunk of a kind the format knows, in a list that does not hold that kind.
      {"segment list in the material list",
       MainFile([](Bytes& o) { o.chunk(0x2100, [](Bytes& m) { m.chunk(0x1000, [](Bytes& b) { b.i32(0); }); }); }),
       "damaged: chunk 0x1000 at byte 12 is a segment list inside the material list"},
      {"material in the segment list",
       OneSegment(1, [](Bytes& s) { Name(s, "A"); Material(s, "M", 8, 0, 16, 0); }),
       "damaged: chunk 0x2101 at byte 32 is a material name inside the segment list"},
      {"material field in the segment list",
       OneSegment(1, [](Bytes& s) { Name(s, "A"); s.chunk(0x2107, [](Bytes& b) { b.u8(0).u8(0); }); }),
       "damaged: chunk 0x2107 at byte 32 is an environment mapping inside the segment list"},
      {"segment name in the main chunk", MainFile([](Bytes& o) { Name(o, "A"); }),
       "damaged: chunk 0x1010 at byte 6 is a segment name inside the main chunk"},
      {"main chunk in the main chunk", MainFile([](Bytes& o) { o.chunk(0x0303, [](Bytes&) {}); }),
       "damaged: chunk 0x0303 at byte 6 is a main chunk inside the main chunk"},
      {"second camera",
       MainFile([](Bytes& o) {
         // The second camera chunk therefore starts at byte 6 + 119 = 125.
         o.chunk(0x3000, [](Bytes& c) { CameraRecord(c, 0); });  // 119 bytes, at 6
         o.chunk(0x3000, [](Bytes& c) { CameraRecord(c, 0); });
       }),
       "damaged: chunk 0x3000 at byte 125 is a second camera of the model"},
      // Hierarchy links inside the model that make no tree, named by the segment's links chunk
      // (segment k's at byte 33 + 27k).
      {"own parent", Hierarchy({{-1, -1, 0}}), "damaged: chunk 0x1F50 at byte 33 makes segment 0 its own parent"},
      {"own next sibling", Hierarchy({{-1, 0, -1}}),
       "damaged: chunk 0x1F50 at byte 33 makes segment 0 its own next sibling"},
      {"circle of parents", Hierarchy({{-1, -1, 1}, {-1, -1, 0}}),
       "damaged: chunk 0x1F50 at byte 60 makes segment 0 the parent of segment 1, which closes a circle of parents"},
      {"circle of children", Hierarchy({{1, -1, -1}, {-1, 2, -1}, {0, -1, -1}}),
       "damaged: chunk 0x1F50 at byte 87 makes segment 0 the first child of segment 2, which closes a circle of links"},
      {"child of two unrelated segments", Hierarchy({{2, -1, -1}, {2, -1, -1}, {-1, -1, -1}}),
       "damaged: chunk 0x1F50 at byte 60 makes segment 2 the first child of segment 1, but segment 0 links to it "
       "already"},
      {"last chunk past its parent", OneSegment(1, [](Bytes& s) { s.chunk(0x1010, [](Bytes& b) { b.str("A"); }, 1); }),
       "damaged: chunk 0x1010 at byte 24 runs 1 byte past the end of the chunk that holds it"},
      {"bytes after the last child", OneSegment(1, [](Bytes& s) { Name(s, "A"); s.zeros(5); }),
       "damaged: chunk 0x1000 at byte 14 ends with 5 bytes that hold no chunk, at byte 32"},
      // Counts, orders and indices that disagree with what the chunks hold.
      {"more segments than counted", OneSegment(1, [](Bytes& s) { Name(s, "A"); Name(s, "B"); }),
       "damaged: chunk 0x1000 at byte 14 counts 1 segment and holds 2"},
      {"fewer segments than counted", OneSegment(3, [](Bytes& s) { Name(s, "A"); Vertices(s, 3); }),
       "damaged: chunk 0x1000 at byte 14 counts 3 segments and holds 1"},
      {"vertices before the name", OneSegment(1, [](Bytes& s) { Vertices(s, 3); Name(s, "A"); }),
       "damaged: chunk 0x1030 at byte 24 comes before its segment's name"},
      {"corner beyond the vertices", OneSegment(1, [](Bytes& s) { Name(s, "A"); Vertices(s, 3); OneFace(s, 0, 0, 1, 7); }),
       "damaged: chunk 0x1040 at byte 96 has a corner naming vertex 7 of 3, in face 0"},
      {"faces without vertices", OneSegment(1, [](Bytes& s) { Name(s, "A"); OneFace(s, 0, 0, 1, 2); }),
       "damaged: chunk 0x1040 at byte 32 has a corner naming vertex 0 of 0, in face 0"},
      {"second vertex list", OneSegment(1, [](Bytes& s) { Name(s, "A"); Vertices(s, 3); Vertices(s, 3); }),
       "damaged: chunk 0x1030 at byte 96 is a second vertex list of its segment"},
      {"faces before vertices", OneSegment(1, [](Bytes& s) { Name(s, "A"); OneFace(s, 0, 0, 1, 2); Vertices(s, 3); }),
       "damaged: chunk 0x1040 at byte 32 holds faces before the segment's vertices"},
      {"more vertices than counted",
       OneSegment(1, [](Bytes& s) {
         // The extra records would be lost on a save, so holding more than the count says is
         // refused as well.
         Name(s, "A");
         s.chunk(0x1030, [](Bytes& b) { b.i32(2); for (int i = 0; i < 3; ++i) Vertex(b, 0, 0, 0); });
       }),
       "damaged: chunk 0x1030 at byte 32 counts 2 vertices and holds 3"},
      {"bytes after the vertices",
       OneSegment(1, [](Bytes& s) {
         Name(s, "A");
         s.chunk(0x1030, [](Bytes& b) { b.i32(1); Vertex(b, 0, 0, 0); b.zeros(5); });
       }),
       "damaged: chunk 0x1030 at byte 32 counts 1 vertex and holds 5 bytes more than they take"},
      {"more rotation keys than counted",
       OneSegment(1, [](Bytes& s) { Name(s, "A"); s.chunk(0x1F20, [](Bytes& b) { b.i32(0).zeros(122); }); }),
       "damaged: chunk 0x1F20 at byte 32 counts 0 rotation keys and holds 1"},
      {"more names than counted",
       MainFile([](Bytes& o) { o.chunk(0x2010, [](Bytes& b) { b.u16(1).str("A.PCX").str("B.PCX"); }); }),
       "damaged: chunk 0x2010 at byte 6 counts 1 name and holds 2"},
      {"more camera keys than counted",
       MainFile([](Bytes& o) { o.chunk(0x3000, [](Bytes& c) { CameraRecord(c, 0); c.zeros(58); }); }),
       "damaged: chunk 0x3000 at byte 6 counts 0 keys and holds 1"},
      {"second segment list",
       MainFile([](Bytes& o) { o.chunk(0x1000, [](Bytes& b) { b.i32(0); }); o.chunk(0x1000, [](Bytes& b) { b.i32(0); }); }),
       "damaged: chunk 0x1000 at byte 16 is a second segment list of the model"},
      {"material field before its name",
       MainFile([](Bytes& o) { o.chunk(0x2100, [](Bytes& m) { m.chunk(0x2105, [](Bytes& b) { b.i32(8); }); }); }),
       "damaged: chunk 0x2105 at byte 12 comes before its material's name"},
      {"material never ended",
       MainFile([](Bytes& o) { o.chunk(0x2100, [](Bytes& m) { m.chunk(0x2101, [](Bytes& b) { b.str("M"); }); }); }),
       "damaged: chunk 0x2100 at byte 6 ends inside a material that is never ended"},
      {"material started inside another",
       MainFile([](Bytes& o) {
         o.chunk(0x2100, [](Bytes& m) {
           // A second name chunk before the closing 0x2199 starts a new material while M is still
           // open.
           m.chunk(0x2101, [](Bytes& b) { b.str("M"); });  // 8 bytes, at 12
           m.chunk(0x2101, [](Bytes& b) { b.str("N"); });
           m.chunk(0x2199, [](Bytes&) {});
         });
       }),
       "damaged: chunk 0x2101 at byte 20 starts a material before the one before it ends"},
      {"material field twice",
       MainFile([](Bytes& o) {
         o.chunk(0x2100, [](Bytes& m) {
           m.chunk(0x2101, [](Bytes& b) { b.str("M"); });
           m.chunk(0x2105, [](Bytes& b) { b.i32(16); });  // 10 bytes, at 20
           m.chunk(0x2105, [](Bytes& b) { b.i32(8); });
           m.chunk(0x2199, [](Bytes&) {});
         });
       }),
       "damaged: chunk 0x2105 at byte 30 is a second number of shades of its material"},
      {"bytes after the main chunk", [&] { auto f = golden; f.insert(f.end(), 7, 0); return f; }(),
       "damaged: chunk 0x0303 at byte 0 ends 7 bytes before the end of the file, at byte " +
           std::to_string(golden.size())},
  };
  // LOVM_Error holds the reason from the last parse, so it is read straight after each call.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OV_ParseOVM(c.file.data(), c.file.size(), 0), nullptr);
    EXPECT_EQ(std::string(LOVM_Error), c.reason);
  }
  // A successful parse clears the reason to an empty string.
  EXPECT_NE(testutil::ModelPtr(OV_ParseOVM(golden.data(), golden.size(), 0)), nullptr);
  EXPECT_STREQ(LOVM_Error, "");
}

// Every kind of chunk its model, segment or material has at most once, twice: refused, naming
// the second.
TEST(HostileReasons, EveryKindHeldOnceIsRefusedTwice) {
  // Each table lists a chunk id, a body valid for that kind, and the noun the reason uses for it.
  SetUpTables();
  using Body = std::function<void(Bytes&)>;
  const struct {
    uint16_t id;
    Body body;
    const char* noun;
  } main[] = {{0x0100, [](Bytes& b) { b.str("M"); }, "model name"},
              {0x1000, [](Bytes& b) { b.i32(0); }, "segment list"},
              {0x2000, [](Bytes& b) { b.u16(0); }, "shade-table name list"},
              {0x2010, [](Bytes& b) { b.u16(0); }, "texture name list"},
              {0x2100, [](Bytes&) {}, "material list"},
              {0x3000, [](Bytes& b) { CameraRecord(b, 0); }, "camera"}},
    segment[] = {{0x1020, [](Bytes& b) { b.u32(0); }, "flag word"},
                 {0x1030, [](Bytes& b) { b.i32(0); }, "vertex list"},
                 {0x1040, [](Bytes& b) { b.i32(0); }, "face list"},
                 {0x1F00, [](Bytes& b) { b.zeros(12); }, "pivot"},
                 {0x1F10, [](Bytes& b) { b.zeros(64); }, "local matrix"},
                 {0x1F20, [](Bytes& b) { b.i32(0); }, "rotation key list"},
                 {0x1F30, [](Bytes& b) { b.i32(0); }, "position key list"},
                 {0x1F40, [](Bytes& b) { b.i32(0); }, "scale key list"},
                 {0x1F50, [](Bytes& b) { b.i32(-1).i32(-1).i32(-1); }, "set of hierarchy links"}},
    material[] = {{0x2102, [](Bytes& b) { b.i32(8); }, "render method"},
                  {0x2103, [](Bytes& b) { b.i32(0); }, "texture number"},
                  {0x2104, [](Bytes& b) { b.u8(0); }, "base colour"},
                  {0x2105, [](Bytes& b) { b.i32(16); }, "number of shades"},
                  {0x2106, [](Bytes& b) { b.u8(0); }, "shade-table number"},
                  {0x2107, [](Bytes& b) { b.u8(0).u8(0); }, "environment mapping"},
                  {0x2108, [](Bytes& b) { b.zeros(13); }, "mip-map record"},
                  {0x2109, [](Bytes& b) { b.zeros(16); }, "colour"}};
  // Refused, naming the second chunk of the kind.
  const auto expect = [](const std::vector<uint8_t>& file, uint16_t id, const char* noun, const char* of) {
    // Only the id and the ending are checked, because the byte offset depends on where each kind
    // sits.
    SCOPED_TRACE(noun);
    EXPECT_EQ(OV_ParseOVM(file.data(), file.size(), 0), nullptr);
    const std::string reason = LOVM_Error;
    char chunk[32];
    std::snprintf(chunk, sizeof chunk, "damaged: chunk 0x%04X at byte ", id);
    // rfind with position 0 succeeds only when the reason starts with the expected prefix.
    EXPECT_EQ(reason.rfind(chunk, 0), 0u) << reason;
    EXPECT_TRUE(reason.ends_with(std::string(" is a second ") + noun + " " + of)) << reason;
  };
  // Main-level kinds are written back to back at the top level.
  for (const auto& k : main)
    expect(MainFile([&](Bytes& o) { o.chunk(k.id, k.body).chunk(k.id, k.body); }), k.id, k.noun, "of the model");
  // Segment kinds are written twice after a name, so both land in the same segment.
  for (const auto& k : segment)
    expect(OneSegment(1, [&](Bytes& s) { Name(s, "A"); s.chunk(k.id, k.body).chunk(k.id, k.body); }), k.id, k.noun,
           "of its segment");
  for (const auto& k : material)
    expect(MainFile([&](Bytes& o) {
             // Material kinds are written twice between a name and the closing 0x2199, inside one
             // material.
             o.chunk(0x2100, [&](Bytes& m) {
               m.chunk(0x2101, [](Bytes& b) { b.str("M"); });
               m.chunk(k.id, k.body).chunk(k.id, k.body);
               m.chunk(0x2199, [](Bytes&) {});
             });
           }),
           k.id, k.noun, "of its material");
}

// Every length field of the golden file (the main chunk, each top-level chunk, each material
// and segment sub-chunk, the camera) one short and one long: the file is refused as damaged,
// or as cut short where the main chunk claims more than the file holds, and nothing reaches
// the engine's tables. A last child one short runs past its parent by that byte, and is named.
TEST(HostileLengths, EveryLengthFieldOneShortAndOneLong) {
  SetUpTables();
  const std::vector<uint8_t> golden = GoldenFile();
  std::string error;
  // WalkChunks lists each chunk of the golden file with its id, offset, length and depth.
  const std::vector<Chunk> chunks = WalkChunks(golden, &error);
  ASSERT_EQ(error, "");
  // Over 40 chunks, so the sweep reaches the main chunk, the top-level chunks and the material,
  // segment and camera chunks.
  ASSERT_GT(chunks.size(), 40u);
  for (size_t i = 0; i < chunks.size(); ++i) {
    const Chunk& c = chunks[i];
    for (const int delta : {-1, 1}) {
      SCOPED_TRACE("chunk " + std::to_string(c.id) + " at " + std::to_string(c.offset) + ", length " +
                   std::to_string(delta));
      std::vector<uint8_t> f = golden;
      // Adding -1 converts to 0xFFFFFFFF, and unsigned wrap gives the length minus one.
      const uint32_t length = c.length + static_cast<uint32_t>(delta);
      // The 32-bit length is stored little-endian in the 4 bytes after the 2-byte id.
      for (int k = 0; k < 4; ++k) f[c.offset + 2 + k] = static_cast<uint8_t>(length >> (8 * k));
      // Tables are reset for each variant, so the checks below see only this parse.
      SetUpTables();
      EXPECT_EQ(OV_ParseOVM(f.data(), f.size(), 0), nullptr);
      const std::string reason = LOVM_Error;
      // A main chunk one byte long claims a byte past the file, so the file is reported cut short
      // at its real size.
      if (c.id == 0x0303 && delta > 0) {
        EXPECT_EQ(reason, "truncated at byte " + std::to_string(golden.size()));
      } else {
        EXPECT_EQ(reason.rfind("damaged: chunk 0x", 0), 0u) << reason;
      }
      EXPECT_EQ(TextureLoads(), 0);
      EXPECT_EQ(OV_Materials[0].name[0], 0);
      EXPECT_EQ(OV_ShadeTables[0].name, nullptr);
      EXPECT_EQ(OV_GetFirstCamera(), nullptr);
      // A parent one short: its last child now runs a byte past it, and is named (or, a
      // header alone, is too short to be a chunk).
      const Chunk* lastChild = nullptr;
      // The last child is the last chunk one level deeper that starts before the parent's original
      // end.
      for (size_t j = i + 1; j < chunks.size() && chunks[j].offset < c.offset + c.length; ++j)
        if (chunks[j].depth == c.depth + 1) lastChild = &chunks[j];
      char expected[120];
      // When the parent is one byte short, a child longer than a bare header now ends one byte
      // past it.
      if (delta < 0 && lastChild && lastChild->length > 6)
        std::snprintf(expected, sizeof expected,
                      "damaged: chunk 0x%04X at byte %zu runs 1 byte past the end of the chunk that holds it",
                      lastChild->id, lastChild->offset);
      // A child that is only its 6-byte header loses one byte, and the 5 bytes left cannot hold a
      // header. The parent is named instead, at the child's offset.
      if (delta < 0 && lastChild && lastChild->length == 6)
        std::snprintf(expected, sizeof expected,
                      "damaged: chunk 0x%04X at byte %zu ends with 5 bytes that hold no chunk, at byte %zu", c.id,
                      c.offset, lastChild->offset);
      if (delta < 0 && lastChild) {
        EXPECT_EQ(reason, expected);
      }
      // A parent one long ends with a byte that no chunk holds.
      if (delta > 0 && lastChild && c.id != 0x0303) {
        std::snprintf(expected, sizeof expected, "damaged: chunk 0x%04X at byte %zu ends with 1 byte that holds no chunk",
                      c.id, c.offset);
        EXPECT_EQ(reason.rfind(expected, 0), 0u) << reason;
      }
    }
  }
  // Unknown chunks that fit, at every level, read as before.
  SetUpTables();
  // Unknown ids at the main level (0x4000), inside a material (0x21AA) and inside a segment
  // (0x1FFF), each with a valid length.
  const std::vector<uint8_t> unknown = MainFile([](Bytes& o) {
    o.chunk(0x4000, [](Bytes& b) { b.zeros(3); });
    o.chunk(0x2100, [](Bytes& m) {
      Material(m, "A", 8, 0, 16, 0);
      m.chunk(0x21AA, [](Bytes&) {});
    });
    o.chunk(0x1000, [](Bytes& s) {
      s.i32(1);
      s.chunk(0x1010, [](Bytes& b) { b.str("S"); });
      s.chunk(0x1FFF, [](Bytes& b) { b.zeros(9); });
    });
  });
  const testutil::ModelPtr model(OV_ParseOVM(unknown.data(), unknown.size(), 0));
  // On failure the reason is printed, so a wrongly refused unknown chunk shows why.
  ASSERT_NE(model, nullptr) << LOVM_Error;
  EXPECT_EQ(model->segmentCount, 1);
  EXPECT_STREQ(OV_Materials[0].name, "A");
}

// Every strict prefix of the golden file is refused, saying where it ends; the golden file with bytes
// changed at random loads, or is refused with a reason: never a crash, an overrun or a hang.
TEST(HostileSweep, TruncationsAndMutationsOfTheGoldenFile) {
  SetUpTables();
  const std::vector<uint8_t> golden = GoldenFile();
  // Each length n from 0 up to one below the file size is tried on the same buffer.
  for (size_t n = 0; n < golden.size(); ++n) {
    ASSERT_EQ(OV_ParseOVM(golden.data(), n, 0), nullptr) << n;
    // One byte is too few to tell a model file by its first chunk's id.
    const std::string reason = n == 0 ? "empty" : n == 1 ? "not a model file" : "truncated at byte " + std::to_string(n);
    ASSERT_EQ(std::string(LOVM_Error), reason);
  }
  // A fixed seed makes every round the same on each run, so a failing round number can be
  // replayed.
  std::mt19937 random(12345);
  for (int round = 0; round < 1500; ++round) {
    std::vector<uint8_t> f = golden;
    // Between one and four bytes change per round.
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c) {
      const size_t at = random() % f.size();
      // A third of the changes write 0xFF, which tends to turn lengths and counts into huge or
      // negative values.
      f[at] = (random() % 3 == 0) ? 0xFF : static_cast<uint8_t>(random());
    }
    const bool loaded = testutil::ModelPtr(OV_ParseOVM(f.data(), f.size(), 0)) != nullptr;
    // The error text must be empty exactly when the model loaded. This holds whether a mutation is
    // harmless or caught.
    ASSERT_EQ(LOVM_Error[0] == 0, loaded) << round << ": " << LOVM_Error;
  }
}

}  // namespace
