// The display Jix draws on: the DirectDraw object it makes blocks and palettes with and sets
// modes through, and the primary surface. The engine's start-up (ddraw/) makes both and
// releases them; Jix only reads them, and while one is null the calls that need it do nothing.
#pragma once

#include "jix95/jblock.h"

struct IDirectDraw2;

extern IDirectDraw2* OV_DirectDraw2;
extern jblock OV_PrimarySurface;
