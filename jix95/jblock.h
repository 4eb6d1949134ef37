// Jix's one type.
#pragma once

struct IDirectDrawSurface2;
// A Jix block: a DirectDraw surface. Width, height, pitch and pixels are asked of it.
using jblock = IDirectDrawSurface2*;
