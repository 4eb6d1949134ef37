// Stand-ins for the Direct3D set-up's device pointer and the 2D drawing's vertex fill, for
// these tests until the engine side of the Direct3D driver is in the library.
#include <cmath>

#include "ddraw/d3dface.h"
#include "engine/ov_camera.h"
#include "engine/ov_model.h"
#include "platform/d3d.h"

IDirect3DDevice2* OV_D3DDeviceInterface = nullptr;
D3DTLVERTEX OV_D3DTLVertices[3] = {};

namespace {
DWORD Channel(float v) {
  const long c = std::lrintf(v);
  return static_cast<DWORD>(c < 0 ? 0 : c > 255 ? 255 : c);
}
}  // namespace

void OV_D3D_FillTLVertices(OV_TransformedVertex* first, OV_TransformedVertex* second, OV_TransformedVertex* third) {
  const float far = OV_CurrentCamera ? 1.0f / OV_CurrentCamera->farClip : 1.0f;
  OV_TransformedVertex* v[3] = {first, second, third};
  for (int k = 0; k < 3; ++k) {
    D3DTLVERTEX& t = OV_D3DTLVertices[k];
    t = {};
    t.sx = v[k]->sx;
    t.sy = v[k]->sy;
    t.sz = v[k]->z * far;
    t.rhw = v[k]->invZ;
    t.color = Channel(v[k]->alpha) << 24 | Channel(v[k]->r) << 16 | Channel(v[k]->g) << 8 | Channel(v[k]->b);
    t.tu = v[k]->u;
    t.tv = v[k]->v;
  }
}
