// Names of DirectDraw and Direct3D results for trace lines.
#pragma once

#include "platform/wintypes.h"

// The identifier of a DirectDraw or Direct3D result, or "Unknown Error Code".
const char* OV_DDErrorName(HRESULT result);
