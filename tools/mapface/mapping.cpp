// Face selection and the conversions between the face's units (16.16 texels and shade
// levels under the software driver, floats under Direct3D) and the editor's normalised
// values.
#include <cmath>
#include <cstdint>

#include "engine/ov_face_values.h"
#include "engine/ov_material.h"
#include "engine/ov_state.h"
#include "engine/ov_texture.h"
#include "tools/mapface/layout.h"
#include "tools/mapface/mapface.h"

namespace {

// Width and height of a material's texture; 0 and 0 when it names none.
void texturesize(const OV_Material* material, float* width, float* height) {
  const OV_Texture* t = OV_MaterialTexture(*material);
  *width = t ? static_cast<float>(t->width) : 0.0f;
  *height = t ? static_cast<float>(t->height) : 0.0f;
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

// NaN (a file may hold one) shows as 0: the preview draws at the value's pixel.
float clamp01(float value) {
  if (!(value >= 0.0f)) return 0.0f;
  if (value > 1.0f) return 1.0f;
  return value;
}

}  // namespace

void calcuvscale() {
  // Direct3D textures keep their aspect, and a face's u and v are fractions of the whole
  // image whatever its shape: the far edges are the same for every texture.
  if (!OV_FloatTexCoords) return;
  umax = vmax = OV_TexCoordMax;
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
  // The face keeps its mapping, tiling and all, in the new texture: each value stays the same
  // fraction of the texture's size and of the material's shades, in the new material's units.
  const OV_FaceUnits from = OV_FaceUnitsFor(static_cast<uint16_t>(materialptr - OV_Materials));
  materialptr = &OV_Materials[curmaterial];
  texturesize(materialptr, &texwidth, &texheight);
  calcuvscale();
  shadescale = OV_FloatTexCoords ? 1.0f : static_cast<float>(materialptr->shades);
  OV_RefitFace(faceptr, from, OV_FaceUnitsFor(static_cast<uint16_t>(curmaterial)));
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
    if (texwidth > 0.0f) f.u[corner].setReal(static_cast<float>(mx - kPreviewBox.x1) * (1.0f / kPreviewWidth) * umax);
    if (texheight > 0.0f) f.v[corner].setReal(static_cast<float>(my - kPreviewBox.y1) * (1.0f / kPreviewHeight) * vmax);
  } else {
    if (texwidth > 0.0f)
      f.u[corner].setFixed(truncfixed((mx - kPreviewBox.x1) * (1.0 / kPreviewWidth) * texwidth * 65536.0));
    if (texheight > 0.0f)
      f.v[corner].setFixed(truncfixed((my - kPreviewBox.y1) * (1.0 / kPreviewHeight) * texheight * 65536.0));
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
