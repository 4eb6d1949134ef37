// The conversions between a face's units and the editor's normalised mapping, for both
// drivers, with the values worked out from the formulas by hand.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "ddraw/ovglobal.h"
#include "engine/ov_face_values.h"
#include "engine/ov_material.h"
#include "engine/ov_texture.h"
#include "tools/mapface/mapface.h"

namespace {

// Materials 0.. with one texture each of the given sizes (0 x 0: a material without one).
class Mapping : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OV_AllocMaterials(512), 0);
    OV_Textures = static_cast<OV_Texture*>(std::calloc(256, sizeof(OV_Texture)));
    OV_MaxTextures = 256;
    faceptr = &face;
  }
  // Material m with a texture of w x h (none for 0 x 0) and the shade count.
  void Material(int m, int w, int h, int shades) {
    OV_Materials[m].shades = shades;
    OV_Materials[m].texture = 0;
    if (w == 0 && h == 0) {
      OV_Materials[m].texture = 200;  // a free slot of the table
      return;
    }
    OV_Materials[m].texture = m + 1;
    OV_Texture& t = OV_Textures[m + 1];
    std::free(t.name);  // a material set up again
    t.name = strdup("T.PCX");
    t.width = w;
    t.height = h;
    t.uScale = t.vScale = 0.0039215689f;  // as the Direct3D texture manager sets them
  }
  void Software() { OV_FloatTexCoords = 0; }
  void Direct3D() {
    OV_FloatTexCoords = 1;
    OV_TexCoordMax = 0.99f;
  }
  // Either driver's units; the driver's name.
  const char* UseDriver(bool d3d) {
    if (d3d)
      Direct3D();
    else
      Software();
    return d3d ? "Direct3D" : "software";
  }
  // The face uses material m; all three corners have the same u, v and shade.
  void FixedFace(int m, int32_t u, int32_t v, int32_t shade) {
    face.material = face.backMaterial = static_cast<uint16_t>(m);
    for (int i = 0; i < 3; ++i) face.u[i].setFixed(u), face.v[i].setFixed(v), face.shade[i].setFixed(shade);
  }
  void RealFace(int m, float u, float v, float shade) {
    face.material = face.backMaterial = static_cast<uint16_t>(m);
    for (int i = 0; i < 3; ++i) face.u[i].setReal(u), face.v[i].setReal(v), face.shade[i].setReal(shade);
  }
  OV_Face face{};
};

// A shade step stores the current corner's shade and nothing else.
TEST_F(Mapping, SoftwareStoresTheCornersShadeLevelIn16Point16) {
  Software();
  Material(0, 256, 256, 32);
  FixedFace(0, 3 << 16, -(5 << 16), 0);
  selectface();
  EXPECT_EQ(shadescale, 32.0f);
  EXPECT_EQ(texwidth, 256.0f);
  const OV_Face before = face;
  for (const auto& [corner, shade, level] : {std::tuple{0, 0.5f, 1048576}, std::tuple{1, 1.0f, 2097152}}) {
    curvertex = corner;
    editshade[corner] = shade;
    storeshade();
    EXPECT_EQ(face.shade[corner].fixed(), level);  // shade level 16.0 and 32.0 of 32
    EXPECT_EQ(editshade[corner], shade);           // read back as it was stored
  }
  EXPECT_EQ(face.shade[2].bits, before.shade[2].bits);
  EXPECT_EQ(0, std::memcmp(face.u, before.u, sizeof face.u + sizeof face.v));
}

TEST_F(Mapping, MaterialChangeKeepsTheRelativeMapping) {
  Software();
  Material(0, 64, 64, 32);
  Material(1, 256, 128, 16);
  FixedFace(0, 32 << 16, 16 << 16, 8 << 16);  // 32.0, 16.0 texels; shade 8 of 32
  selectface();
  EXPECT_EQ(editu[0], 0.5f);
  EXPECT_EQ(editv[0], 0.25f);
  EXPECT_EQ(editshade[0], 0.25f);
  curmaterial = 1;
  storemapping();
  EXPECT_EQ(face.u[0].fixed(), 128 << 16);
  EXPECT_EQ(face.v[0].fixed(), 32 << 16);
  EXPECT_EQ(face.shade[0].fixed(), 4 << 16);  // a quarter of 16 shades
  EXPECT_EQ(materialptr, &OV_Materials[1]);
}

TEST_F(Mapping, ReadClampsCoordinatesButNotShades) {
  Software();
  Material(0, 64, 32, 32);
  Material(1, 128, 32, 32);
  FixedFace(0, 0, 0, 0);
  face.u[0].setFixed(-65536);     // left of the texture
  face.u[1].setFixed(100 << 16);  // beyond its right edge
  face.v[2].setFixed(40 << 16);   // below its bottom edge
  face.shade[0].setFixed(48 << 16);
  face.shade[1].setFixed(-(8 << 16));
  const OV_Face before = face;
  selectface();
  EXPECT_EQ(editu[0], 0.0f);
  EXPECT_EQ(editu[1], 1.0f);
  EXPECT_EQ(editv[2], 1.0f);
  EXPECT_EQ(editshade[0], 1.5f);
  EXPECT_EQ(editshade[1], -0.25f);
  // Only the editor's copy is clamped: the face keeps its values, and a material step keeps
  // them outside the texture, as the same fractions of the new one.
  EXPECT_EQ(0, std::memcmp(&face, &before, sizeof face));
  curmaterial = 1;
  storemapping();
  EXPECT_EQ(face.u[0].fixed(), -(2 << 16));
  EXPECT_EQ(face.u[1].fixed(), 200 << 16);
  EXPECT_EQ(face.v[2].fixed(), 40 << 16);
  EXPECT_EQ(face.shade[0].fixed(), 48 << 16);
  EXPECT_EQ(face.shade[1].fixed(), -(8 << 16));
}

// A material step to a material of the same units changes no bit, under either driver.
TEST_F(Mapping, MaterialStepInTheSameUnitsKeepsEveryBit) {
  for (bool d3d : {false, true}) {
    SCOPED_TRACE(UseDriver(d3d));
    Material(0, 64, 64, 32);
    Material(1, 64, 64, 32);
    if (d3d)
      RealFace(0, 0.125f, 4.0f, 0.3f);
    else
      FixedFace(0, 12345, -678, 9999);
    face.u[1].bits ^= 1;
    const OV_Face before = face;
    selectface();
    curmaterial = 1;
    storemapping();
    EXPECT_EQ(0, std::memcmp(face.u, before.u, sizeof face.u + sizeof face.v + sizeof face.shade));
  }
}

TEST_F(Mapping, SoftwareStoreTruncatesTowardZero) {
  Software();
  Material(0, 100, 100, 3);
  Material(1, 33, 100, 3);
  FixedFace(0, 0, 0, 0);
  selectface();
  editshade[0] = 1.0f / 3.0f;
  curvertex = 0;
  storeshade();
  EXPECT_EQ(face.shade[0].fixed(), static_cast<int32_t>(static_cast<double>(1.0f / 3.0f) * 3.0 * 65536.0));
  face.u[1].setFixed(-(50 << 16) - 1);
  curmaterial = 1;
  storemapping();
  EXPECT_EQ(face.u[1].fixed(), static_cast<int32_t>((-(50 << 16) - 1) * 0.33));
}

// A material without a texture or without shades has no factor: the face keeps its values
// and the editor shows 0, never infinity or NaN.
TEST_F(Mapping, MissingFactorsLeaveTheFaceAlone) {
  for (bool d3d : {false, true}) {
    SCOPED_TRACE(UseDriver(d3d));
    Material(0, 0, 0, 0);
    Material(1, 64, 0, 0);  // a texture without an image
    for (int m : {0, 1}) {
      if (d3d)
        RealFace(m, 12.5f, 200.0f, 0.75f);
      else
        FixedFace(m, 12345, -678, 9999);
      const OV_Face before = face;
      selectface();
      if (d3d) {
        EXPECT_GT(umax, 0.0f);
        EXPECT_GT(vmax, 0.0f);
      }
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(editv[i], 0.0f);
        if (m == 0) {
          EXPECT_EQ(editu[i], 0.0f);
        }
        if (!d3d) {
          EXPECT_EQ(editshade[i], 0.0f);
        }
      }
      editu[0] = editv[0] = 0.5f;
      storemapping();
      dragcorner(1, 500, 300);
      if (m == 0) {
        EXPECT_EQ(face.u[0].bits, before.u[0].bits);
        EXPECT_EQ(face.u[1].bits, before.u[1].bits);
      }
      EXPECT_EQ(face.v[0].bits, before.v[0].bits);
      EXPECT_EQ(face.v[1].bits, before.v[1].bits);
      if (!d3d) {
        EXPECT_EQ(face.shade[0].bits, before.shade[0].bits);
      }
    }
  }
}

// A face read from a file keeps the fractions its units cannot hold: under the software
// driver a material without a texture and without shades holds only u's integer part and no
// shade, yet a material step onto a textured material with shades turns the file's fractions
// into that material's units, a step back gives the face's values again, and a save writes
// the file's fractions.
TEST_F(Mapping, MaterialStepFromAMaterialWithoutTextureOrShades) {
  Software();
  Material(0, 0, 0, 0);
  Material(1, 64, 32, 16);
  face.material = face.backMaterial = 0;
  const float file[3] = {2.5f, -0.5f, 0.75f};
  uint32_t fractions[OV_FACE_VALUES];
  for (int n = 0; n < OV_FACE_VALUES; ++n) fractions[n] = std::bit_cast<uint32_t>(file[n / 3]);
  OV_FaceFromFile(&face, fractions);
  EXPECT_EQ(face.u[0].fixed(), 2);  // trunc(2.5 x 1.0)
  EXPECT_EQ(face.shade[0].fixed(), 0);
  const OV_Face before = face;
  selectface();
  curmaterial = 1;
  storemapping();
  EXPECT_EQ(face.u[0].fixed(), 160 << 16);     // 2.5 of 64 texels
  EXPECT_EQ(face.v[0].fixed(), -(16 << 16));   // -0.5 of 32
  EXPECT_EQ(face.shade[0].fixed(), 12 << 16);  // 0.75 of 16 shades
  EXPECT_EQ(editu[0], 1.0f);                   // shown clamped
  curmaterial = 0;
  storemapping();
  EXPECT_EQ(0, std::memcmp(face.u, before.u, sizeof face.u + sizeof face.v + sizeof face.shade));
  face.material = 1;  // the save would find the fractions whatever the material
  uint32_t saved[OV_FACE_VALUES];
  OV_FaceToFile(face, saved);
  for (int n = 0; n < OV_FACE_VALUES; ++n) EXPECT_EQ(saved[n], fractions[n]) << n;
}

// Direct3D textures keep their aspect: the far edges are the same for every size and shape.
TEST_F(Mapping, Direct3DLimitsAreTheSameForEveryTexture) {
  Direct3D();
  const int sizes[][2] = {{256, 256}, {128, 32}, {32, 128}, {37, 11}, {1, 1}, {1024, 8}, {0, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    texwidth = static_cast<float>(size[0]);
    texheight = static_cast<float>(size[1]);
    calcuvscale();
    EXPECT_EQ(umax, 0.99f);
    EXPECT_EQ(vmax, 0.99f);
  }
}

TEST_F(Mapping, SoftwareLeavesTheLimitsAlone) {
  Software();
  umax = vmax = -7.0f;
  texwidth = 64, texheight = 256;
  calcuvscale();
  EXPECT_EQ(umax, -7.0f);
}

TEST_F(Mapping, Direct3DStoresFloatsScaledByTheLimits) {
  Direct3D();
  Material(0, 64, 256, 32);
  Material(1, 128, 32, 32);
  RealFace(0, 0.2475f, 0.495f, 0.5f);
  selectface();
  EXPECT_EQ(shadescale, 1.0f);
  EXPECT_FLOAT_EQ(editu[0], 0.25f);
  EXPECT_FLOAT_EQ(editv[0], 0.5f);
  EXPECT_EQ(editshade[0], 0.5f);
  curvertex = 1;
  editshade[1] = 0.25f;
  storeshade();
  EXPECT_EQ(face.shade[1].real(), 0.25f);
  // u and v are fractions of whatever texture the face shows: another texture's shape
  // changes neither.
  const OV_Face before = face;
  curmaterial = 1;
  storemapping();
  EXPECT_EQ(0, std::memcmp(face.u, before.u, sizeof face.u + sizeof face.v + sizeof face.shade));
  EXPECT_FLOAT_EQ(editu[1], 0.25f);
  // Beyond the limit reads as the edge.
  face.v[2].setReal(0.995f);
  readmapping();
  EXPECT_EQ(editv[2], 1.0f);
}

// The preview drag's formulas: x 416..636 (multiples of 4) and y 157..357.
TEST_F(Mapping, DragWritesTheCornerInDriverUnits) {
  Software();
  Material(0, 64, 32, 32);
  FixedFace(0, 0, 0, 7 << 16);
  selectface();
  dragcorner(2, 416, 357);
  EXPECT_EQ(face.u[2].fixed(), static_cast<int32_t>(1 * (1.0 / 222.0) * 64 * 65536.0));
  EXPECT_EQ(face.v[2].fixed(), static_cast<int32_t>(201 * (1.0 / 202.0) * 32 * 65536.0));
  EXPECT_EQ(face.u[0].fixed(), 0);
  EXPECT_EQ(face.shade[2].fixed(), 7 << 16);

  Direct3D();
  Material(1, 128, 64, 32);
  RealFace(1, 0, 0, 0.5f);
  selectface();
  dragcorner(0, 636, 157);
  EXPECT_EQ(face.u[0].real(), 221.0f * (1.0f / 222.0f) * 0.99f);
  EXPECT_EQ(face.v[0].real(), 1.0f * (1.0f / 202.0f) * 0.99f);
  EXPECT_EQ(face.shade[0].real(), 0.5f);
}

// Values that are no number (a file may hold them) show at the texture's start, so that the
// preview draws them at a pixel of its own.
TEST_F(Mapping, NaNShowsAsZero) {
  Direct3D();
  Material(0, 64, 64, 32);
  RealFace(0, std::bit_cast<float>(0x7FC00000u), std::bit_cast<float>(0xFFC00000u), 0.5f);
  selectface();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(editu[i], 0.0f);
    EXPECT_EQ(editv[i], 0.0f);
  }
}

}  // namespace
