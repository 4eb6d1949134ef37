// Face selection and the conversions between the face's units (16.16 texels and shade
// levels under the software driver, floats under Direct3D) and the editor's normalised
// values.
#include <cmath>
#include <cstdint>

#include "ddraw/ovglobal.h"
#include "engine/ov_material.h"
#include "engine/ov_texture.h"
#include "tools/mapface/mapface.h"

namespace {

// Width and height of a material's texture; 0 and 0 when it names none.
void texturesize(const OV_Material* material, float* width, float* height) {
  *width = *height = 0.0f;
  const int32_t t = material->texture;
  if (t < 0 || t >= OV_MaxTextures || !OV_Textures || !OV_Textures[t].name) return;
  *width = static_cast<float>(OV_Textures[t].width);
  *height = static_cast<float>(OV_Textures[t].height);
}

// Truncates toward zero into a signed 32-bit value, saturating (NaN gives 0).
int32_t truncfixed(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A face value converted into the editor's scale: value x (1 / factor); 0 when there is no
// factor, so that a material without a texture or shades shows 0 instead of infinity.
float normalised(float value, float factor) { return factor > 0.0f ? value * (1.0f / factor) : 0.0f; }

float clamp01(float value) {
  if (value < 0.0f) return 0.0f;
  if (value > 1.0f) return 1.0f;
  return value;
}

// Row of the aspect table for a quotient: the largest power of two not above it, at most 8.
int32_t powerrow(int32_t q) { return q >= 8 ? 3 : q >= 4 ? 2 : q >= 2 ? 1 : 0; }

const float kUFactor[7] = {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.25f, 0.125f};
const float kVFactor[7] = {0.125f, 0.25f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f};

// A face value re-expressed from one unit to another, in double precision: Direct3D
// floats, or software 16.16 values truncated toward zero. Where the units did not change
// the value is kept bit for bit (there is nothing to convert, and a float divided and
// multiplied again need not come back the same).
// Without a new unit the face keeps its value; without an old one it has none to convert and
// becomes 0, as the editor shows it.
void reexpress(OV_FaceValue& value, float from, float to) {
  if (from == to || !(to > 0.0f)) return;
  const double scale = from > 0.0f ? static_cast<double>(to) / from : 0.0;
  if (OV_FloatTexCoords)
    value.setReal(static_cast<float>(value.real() * scale));
  else
    value.setFixed(truncfixed(value.fixed() * scale));
}

}  // namespace

void calcuvscale() {
  if (!OV_FloatTexCoords) return;
  int32_t row = 3;  // square, and a texture without a size
  if (texwidth > 0.0f && texheight > 0.0f) {
    if (texwidth > texheight)
      row = 3 - powerrow(static_cast<int32_t>(texwidth / texheight));
    else
      row = 3 + powerrow(static_cast<int32_t>(texheight / texwidth));
  }
  umax = kUFactor[row] * OV_TexCoordMax;
  vmax = kVFactor[row] * OV_TexCoordMax;
}

void selectface() {
  curmaterial = faceptr->material;
  materialptr = &OV_Materials[curmaterial];
  shadescale = OV_FloatTexCoords ? 1.0f : static_cast<float>(materialptr->shades);
  texturesize(materialptr, &texwidth, &texheight);
  calcuvscale();
  readmapping();
}

void readmapping() {
  const OV_Face& f = *faceptr;
  for (int i = 0; i < 3; ++i) {
    if (OV_FloatTexCoords) {
      editu[i] = texwidth > 0.0f ? normalised(f.u[i].real(), umax) : 0.0f;
      editv[i] = texheight > 0.0f ? normalised(f.v[i].real(), vmax) : 0.0f;
      editshade[i] = normalised(f.shade[i].real(), shadescale);
    } else {
      editu[i] = normalised(static_cast<float>(f.u[i].fixed()) * (1.0f / 65536.0f), texwidth);
      editv[i] = normalised(static_cast<float>(f.v[i].fixed()) * (1.0f / 65536.0f), texheight);
      editshade[i] = normalised(static_cast<float>(f.shade[i].fixed()), shadescale) * (1.0f / 65536.0f);
    }
    editu[i] = clamp01(editu[i]);
    editv[i] = clamp01(editv[i]);
  }
}

void storemapping() {
  // The units the face's values are in now, those of the material it had (none for u or v
  // without a texture), and those of the material it gets.
  auto uunit = [] { return texwidth > 0.0f ? (OV_FloatTexCoords ? umax : texwidth) : 0.0f; };
  auto vunit = [] { return texheight > 0.0f ? (OV_FloatTexCoords ? vmax : texheight) : 0.0f; };
  const float oldu = uunit(), oldv = vunit(), oldshades = shadescale;
  materialptr = &OV_Materials[curmaterial];
  texturesize(materialptr, &texwidth, &texheight);
  calcuvscale();
  shadescale = OV_FloatTexCoords ? 1.0f : static_cast<float>(materialptr->shades);
  // The face keeps its mapping, tiling and all, in the new texture: each value becomes the
  // same fraction of the new texture's size and of the new material's shades.
  OV_Face& f = *faceptr;
  for (int i = 0; i < 3; ++i) {
    reexpress(f.u[i], oldu, uunit());
    reexpress(f.v[i], oldv, vunit());
    reexpress(f.shade[i], oldshades, shadescale);
  }
  readmapping();
}

void storeshade() {
  // Only the shade the user stepped is stored: the other values stay as they are.
  OV_Face& f = *faceptr;
  const double value = static_cast<double>(editshade[curvertex]) * shadescale;
  if (OV_FloatTexCoords)
    f.shade[curvertex].setReal(static_cast<float>(value));
  else if (shadescale > 0.0f)
    f.shade[curvertex].setFixed(truncfixed(value * 65536.0));
  readmapping();
}

void dragcorner(int32_t corner, int32_t mx, int32_t my) {
  OV_Face& f = *faceptr;
  if (OV_FloatTexCoords) {
    if (texwidth > 0.0f) f.u[corner].setReal(static_cast<float>(mx - 415) * (1.0f / 222.0f) * umax);
    if (texheight > 0.0f) f.v[corner].setReal(static_cast<float>(my - 156) * (1.0f / 202.0f) * vmax);
  } else {
    if (texwidth > 0.0f) f.u[corner].setFixed(truncfixed((mx - 415) * (1.0 / 222.0) * texwidth * 65536.0));
    if (texheight > 0.0f) f.v[corner].setFixed(truncfixed((my - 156) * (1.0 / 202.0) * texheight * 65536.0));
  }
}

int32_t facedsegment(int32_t from, int32_t step) {
  for (int32_t s = from; s >= 0 && s < editmodel->segmentCount; s += step)
    if (editmodel->segments[s].faceCount > 0 && editmodel->segments[s].faces) return s;
  return -1;
}

void setsegment(int32_t segment) {
  cursegment = segment;
  segmentptr = &editmodel->segments[segment];
  if (curface > segmentptr->faceCount - 1) curface = segmentptr->faceCount - 1;
  faceptr = &segmentptr->faces[curface];
}
