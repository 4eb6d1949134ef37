// Inside the platform layer: what the Direct3D files share.
#pragma once

#include <vector>

#include "platform/d3d.h"
#include "platform/ddraw_impl.h"

// The devices EnumDevices reports (the test list, or this machine's).
const std::vector<PlD3DDevice>& PL_D3DDevices();

// The layer's own Direct3D over OpenGL: IDirect3D2 of a DirectDraw object, IDirect3DTexture
// of a surface.
HRESULT PL_GLQueryDirect3D(PlDDraw* dd, LPVOID* out);
HRESULT PL_GLQueryTexture(PlSurface* surface, LPVOID* out);
