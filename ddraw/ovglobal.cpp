/*
 * Starts the engine by allocating the depth-sort arrays and resetting the render settings, then
 * opens DirectDraw. Opening DirectDraw means enumerating the devices into a fixed GUID table,
 * choosing one, creating the object, asking for IDirectDraw2 and setting the exclusive full-screen
 * level on the main window. A display-restoring hook is installed before any DirectDraw call, so a
 * later fatal error can give the desktop back its mode. Every failure is traced with the module
 * and line and then ends the program through OV_FatalError.
 */
#include "ddraw/ovglobal.h"

#include <cstdio>
#include <cstdlib>

#include "ddraw/ddtrace.h"
#include "platform/ddraw.h"
#include "platform/logs.h"
#include "platform/win32.h"
#include "shell/ov_shell.h"

GUID OV_DDrawDevices[OV_MAX_DDRAW_DEVICES] = {};
int32_t OV_DDrawDeviceCount = 0;
IDirectDraw* OV_DirectDraw = nullptr;

const GUID OV_3DfxDDrawGuid = {0x3A0CFD01, 0x9320, 0x11CF, {0xAC, 0xA1, 0x00, 0xA0, 0x24, 0x13, 0xC2, 0xE2}};

namespace {

// A null driver name is traced as an empty string instead of being handed to the format.
inline const char* Text(const char* s) { return s ? s : ""; }

void TraceFailure(int line, HRESULT result) { OV_TraceDDFailure("Ovglobal", line, result); }

// The fatal-error path's first step once DirectDraw is open.
void RestoreDisplay() {
  // Until QueryInterface has set OV_DirectDraw2 there is no mode to restore, so the hook does
  // nothing during the earliest start-up steps.
  if (!OV_DirectDraw2) return;
  OV_DirectDraw2->RestoreDisplayMode();
  OV_Trace("Restored display mode");
  OV_DirectDraw2->SetCooperativeLevel(OV_MainWindow, DDSCL_NORMAL);
  OV_Trace("Reset cooperative level");
}

}  // namespace

int32_t OV_Init(int32_t capacity) {
  // Freeing any earlier arrays first lets OV_Init run a second time without leaking them.
  OV_FreeSortArrays();
  OV_MaxPolygons = capacity;
  // A capacity of zero or less is still recorded but allocates nothing; a capacity of 1000 gives
  // four arrays of 4000 bytes each.
  if (capacity > 0) {
    const size_t bytes = static_cast<size_t>(capacity) * sizeof(int32_t);
    OV_SortOrder = static_cast<int32_t*>(std::malloc(bytes));
    OV_SortKeys = static_cast<int32_t*>(std::malloc(bytes));
    OV_SortTempA = static_cast<int32_t*>(std::malloc(bytes));
    OV_SortTempB = static_cast<int32_t*>(std::malloc(bytes));
    // Nothing can draw without them; the renderers index them without a test.
    if (!OV_SortOrder || !OV_SortKeys || !OV_SortTempA || !OV_SortTempB)
      OV_FatalError("Not enough memory for the depth-sort arrays", "init");
  }
  OV_ResetRenderSettings();
  return OV_InitDDraw();
}

BOOL OV_EnumDDrawCallback(GUID* guid, LPSTR, LPSTR driverName, LPVOID) {
  // FALSE stops the enumeration once 11 GUIDs are stored, so the table never overflows.
  if (OV_DDrawDeviceCount > OV_MAX_DDRAW_DEVICES - 1) return FALSE;
  OV_Trace("DD Device Found: %s  Hardware: %i", Text(driverName), guid ? 1 : 0);
  // A null GUID, which stands for the primary display driver, is traced but not stored.
  if (guid) OV_DDrawDevices[OV_DDrawDeviceCount++] = *guid;
  return TRUE;
}

int32_t OV_FindDDrawDevice(const GUID& guid) {
  int32_t found = -1;
  // The scan runs to the end, so with duplicate GUIDs the last matching index is returned.
  for (int32_t i = 0; i < OV_DDrawDeviceCount; ++i)
    if (IsEqualGUID(OV_DDrawDevices[i], guid)) found = i;
  return found;
}

int32_t OV_InitDDraw() {
  OV_FatalRestoreDisplay = RestoreDisplay;
  OV_DDrawDeviceCount = 0;
  HRESULT r = DirectDrawEnumerateA(OV_EnumDDrawCallback, nullptr);
  if (r != DD_OK) {
    TraceFailure(__LINE__, r);
    OV_FatalError("DirectDrawEnumerate Failed", "init");
  }
  GUID* device = nullptr;
  if (OV_HardwareMode && OV_DDrawDeviceCount > 0) {
    int32_t n = OV_FindDDrawDevice(OV_3DfxDDrawGuid);
    OV_Trace("3Dfx driver found - %i", n);
    // Without the 3Dfx device the last enumerated one is used, e.g. index 2 when three are stored.
    // Outside hardware mode the device stays null, which DirectDrawCreate takes as the primary
    // display driver.
    if (n == -1) n = OV_DDrawDeviceCount - 1;
    OV_Trace("Using driver number - %i", n);
    device = &OV_DDrawDevices[n];
  }
  r = DirectDrawCreate(device, &OV_DirectDraw, nullptr);
  if (r != DD_OK) {
    TraceFailure(__LINE__, r);
    OV_FatalError("DirectDrawCreate Failed", "init");
  }
  r = OV_DirectDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&OV_DirectDraw2));
  if (r != DD_OK) {
    TraceFailure(__LINE__, r);
    OV_FatalError("Query Interface Failed", "init");
  }
  r = OV_DirectDraw->SetCooperativeLevel(OV_MainWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX);
  if (r != DD_OK) {
    TraceFailure(__LINE__, r);
    OV_FatalError("SetCooperativeLevel Failed", "init");
  }
  return 1;
}

