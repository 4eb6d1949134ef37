// Face selection and the conversions between the face's units (16.16 texels and shade
// levels under the software driver, floats under Direct3D) and the editor's normalised
// values.
#include <cmath>
#include <cstdint>

#include "ddraw/ovglobal.h"
#include "engine/ov_material.h"
#include "engine/ov_ovm_reader.h"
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

// The unit of a face value: its factor (value = fraction x k) and whether it is a float or
// a 16.16 number.
struct Unit {
  float k;
  bool real;
};

// A face value re-expressed from one unit to another, in double precision (software 16.16
// values truncated toward zero). Where the unit did not change the value is kept bit for bit
// (there is nothing to convert, and a float divided and multiplied again need not come back
// the same). Without a new unit the face keeps its value; without an old one it has none to
// convert and becomes 0, as the editor shows it.
void reexpress(OV_FaceValue& value, Unit from, Unit to) {
  if ((from.k == to.k && from.real == to.real) || !(to.k > 0.0f)) return;
  const double scale = from.k > 0.0f ? static_cast<double>(to.k) / from.k : 0.0;
  const double scaled = (from.real ? static_cast<double>(value.real()) : value.fixed()) * scale;
  if (to.real)
    value.setReal(static_cast<float>(scaled));
  else
    value.setFixed(truncfixed(scaled));
}

// The units the faces of materialptr hold u, v and shade in: the editor's own for a
// texture's size under Direct3D (umax, vmax); otherwise those the faces were read in, which
// keep the file's fractions where the driver has no size or no shades to express them in.
void faceunits(Unit* u, Unit* v, Unit* shade) {
  const OV_FaceUnits held = OV_HeldFaceUnits(static_cast<uint16_t>(materialptr - OV_Materials));
  *u = OV_FloatTexCoords && texwidth > 0.0f ? Unit{umax, true} : Unit{held.ku, held.uvFloat};
  *v = OV_FloatTexCoords && texheight > 0.0f ? Unit{vmax, true} : Unit{held.kv, held.uvFloat};
  *shade = Unit{held.ks, held.shadeFloat};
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
  // The units of the material the face had (still materialptr), and of the one it gets.
  Unit oldu, oldv, oldshade;
  faceunits(&oldu, &oldv, &oldshade);
  materialptr = &OV_Materials[curmaterial];
  texturesize(materialptr, &texwidth, &texheight);
  calcuvscale();
  shadescale = OV_FloatTexCoords ? 1.0f : static_cast<float>(materialptr->shades);
  Unit u, v, shade;
  faceunits(&u, &v, &shade);
  // The face keeps its mapping, tiling and all, in the new texture: each value becomes the
  // same fraction of the new texture's size and of the new material's shades.
  OV_Face& f = *faceptr;
  for (int i = 0; i < 3; ++i) {
    reexpress(f.u[i], oldu, u);
    reexpress(f.v[i], oldv, v);
    reexpress(f.shade[i], oldshade, shade);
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
