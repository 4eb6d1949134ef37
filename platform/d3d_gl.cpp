// The layer's own Direct3D device over OpenGL. Not there yet: the DirectDraw object offers
// no IDirect3D2 of its own, so the engine finds no device and runs the software driver.
#include "platform/d3d_impl.h"

namespace {
bool g_disabled = false;
PlD3DStats g_stats{};
}  // namespace

HRESULT PL_GLQueryDirect3D(PlDDraw*, LPVOID*) { return E_NOINTERFACE; }
HRESULT PL_GLQueryTexture(PlSurface*, LPVOID*) { return E_NOINTERFACE; }

void PL_SetOpenGLDisabled(bool disabled) { g_disabled = disabled; }
bool PL_OpenGLAvailable() { return false; }

PlD3DStats PL_GetD3DStats() { return g_stats; }
void PL_ResetD3DStats() { g_stats = {}; }
