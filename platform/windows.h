// Everything the layer offers in place of the Win32 and DirectX headers.
#pragma once

#include "platform/com.h"
#include "platform/ddraw.h"
#include "platform/dxerrors.h"
#include "platform/files.h"
#include "platform/win32.h"
#include "platform/wintypes.h"
