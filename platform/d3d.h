// Direct3D of the platform layer. The Direct3D-style device is not part of the layer yet:
// the DirectDraw object answers E_NOINTERFACE for IID_IDirect3D2, so the engine finds no
// Direct3D hardware and runs the software driver.
#pragma once

#include "platform/com.h"

struct IDirect3D2;
using LPDIRECT3D2 = IDirect3D2*;

extern const GUID IID_IDirect3D2;
