// The hardware module's Direct3D half: device detection and the 16-bit mode list, the
// Direct3D set-mode with its Z-buffer, device, capabilities, background material, viewport
// and default states, and the Direct3D driver's shutdown.
#include <cstdlib>
#include <cstring>

#include "ddraw/d3dtxtre.h"
#include "ddraw/ddtrace.h"
#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "jix95/jix.h"
#include "platform/d3d.h"
#include "platform/ddraw.h"

// Each object below stays null until the Direct3D set-mode makes it and returns to null when
// released, and ReleaseAndClear depends on that.
IDirectDrawSurface2* OV_ZBuffer = nullptr;
IDirect3DDevice* OV_D3DDevice1Interface = nullptr;
IDirect3DViewport2* OV_D3DViewport = nullptr;
D3DVIEWPORT OV_D3DViewportData = {};
IDirect3DMaterial2* OV_BackgroundMaterial = nullptr;
D3DMATERIAL OV_BackgroundMaterialData = {};
D3DMATERIALHANDLE OV_BackgroundHandle = 0;
OV_D3DTriangle* OV_D3DQueue = nullptr;

namespace {

void TraceFailure(int line, HRESULT result) { OV_TraceDDFailure("Ovhrdwre", line, result); }

// A failed DirectX call of the set-up: traced, then the end of the program.
#define OV_D3D_CHECK(call, message, caption) OV_DX_FATAL("Ovhrdwre", call, message, caption)

// Releases only a non-null object and always clears the pointer, so a release path can run again
// and a later set-mode or shutdown finds nothing stale.
template <class T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// The objects of an earlier Direct3D set-mode, so a second one builds on fresh ones.
void ReleaseEarlierSetMode() {
  // Objects are released before what they were made on: the material and viewport first, then both
  // device interfaces, the Z-buffer, and last the primary with its back buffer, on which the
  // device was created. The handle is zeroed because it named the released material.
  ReleaseAndClear(OV_BackgroundMaterial);
  OV_BackgroundHandle = 0;
  ReleaseAndClear(OV_D3DViewport);
  ReleaseAndClear(OV_D3DDevice1Interface);
  ReleaseAndClear(OV_D3DDeviceInterface);
  ReleaseAndClear(OV_ZBuffer);
  OV_ReleaseScreenSurfaces();
}

}  // namespace

HRESULT OV_EnumD3DDeviceCallback(GUID* guid, LPSTR description, LPSTR name, LPD3DDEVICEDESC hardware,
                                 LPD3DDEVICEDESC, LPVOID) {
  OV_Trace("D3D Device Found: %s", name ? name : "");
  // Software emulation devices and ramp-only hardware have no RGB hardware colour model.
  if (!hardware || !(hardware->dcmColorModel & D3DCOLOR_RGB)) return D3DENUMRET_OK;
  // A full table cancels the enumeration instead of overwriting a recorded device.
  if (OV_D3DDeviceCount >= OV_MAX_D3D_DEVICES) return D3DENUMRET_CANCEL;
  OV_D3DDevice& d = OV_D3DDevices[OV_D3DDeviceCount];
  // The record is zeroed first, so strncpy with one byte less than the field always leaves a
  // terminating zero; a 40-character name is cut to 29.
  d = OV_D3DDevice{};
  if (guid) d.guid = *guid;
  std::strncpy(d.description, description ? description : "", sizeof d.description - 1);
  std::strncpy(d.name, name ? name : "", sizeof d.name - 1);
  // The first bytes of the hardware description are copied as they are, and OV_D3D_CreateZBuffer
  // reads them back as a D3DDEVICEDESC.
  std::memcpy(d.caps, hardware, sizeof d.caps);
  d.hardware = 1;
  d.perspective = (hardware->dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE) ? 1 : 0;
  // The Z-buffer flag is set when the description offers any depth bit at all.
  d.zBuffer = hardware->dwDeviceZBufferBitDepth != 0 ? 1 : 0;
  OV_Trace("D3D Device OK");
  OV_Trace("  Device Name: %s", d.name);
  OV_Trace("  Device About:%s", d.description);
  OV_Trace("  Device Is Hardware: %i", d.hardware);
  OV_Trace("  Device uses Zbuffer: %i", d.zBuffer);
  ++OV_D3DDeviceCount;
  // Cancelling right after the fifth record stops the enumeration as soon as the table fills.
  return OV_D3DDeviceCount == OV_MAX_D3D_DEVICES ? D3DENUMRET_CANCEL : D3DENUMRET_OK;
}

int32_t OV_DetectD3D() {
  // The 8-bit list of the DirectDraw detection is dropped; the Direct3D driver lists only 16-bit
  // modes.
  OV_ClearDisplayModes();
  // A layer without Direct3D is "no device", not the end of the program: the software
  // driver can still run.
  if (!OV_DirectDraw2) return OV_DRIVER_PROBE;
  void* d3d = nullptr;
  const HRESULT r = OV_DirectDraw2->QueryInterface(IID_IDirect3D2, &d3d);
  if (FAILED(r) || !d3d) {
    TraceFailure(__LINE__, r);
    OV_Trace("No Direct3D on this machine");
    return OV_DRIVER_PROBE;
  }
  OV_Direct3D = static_cast<IDirect3D2*>(d3d);
  OV_D3DDeviceCount = 0;
  // Once Direct3D exists, a failing device enumeration ends the program.
  OV_D3D_CHECK(OV_Direct3D->EnumDevices(OV_EnumD3DDeviceCallback, nullptr), "Enum Devices Failed", "OV_DetectD3D");
  OV_Trace("%i suitable device(s) found", OV_D3DDeviceCount);
  if (OV_D3DDeviceCount == 0) {
    // The software driver runs instead and never releases it.
    ReleaseAndClear(OV_Direct3D);
    return OV_DRIVER_PROBE;
  }
  // The first recorded device is always the one chosen.
  OV_D3DChosenDevice = 0;
  const HRESULT e = OV_DirectDraw2->EnumDisplayModes(0, nullptr, nullptr, OV_EnumModes16Callback);
  // E_INVALIDARG is only traced, so the table can stay empty while OV_DRIVER_D3D is still
  // returned; in that case OV_SetModeD3D returns -1 for every size.
  if (e == E_INVALIDARG) TraceFailure(__LINE__, e);
  OV_SortDisplayModes();
  OV_DriverKind = OV_DRIVER_D3D;
  return OV_DRIVER_D3D;
}

HRESULT OV_GetSurfaceDesc(DDSURFACEDESC* description, IDirectDrawSurface2* surface) {
  // DirectDraw needs a zeroed description with dwSize set before it fills one.
  std::memset(description, 0, sizeof *description);
  description->dwSize = sizeof *description;
  return surface->GetSurfaceDesc(description);
}

int32_t OV_D3D_CreateZBuffer(int32_t width, int32_t height) {
  OV_Trace("CreateZBuffer");
  // The earlier Z-buffer is released first, so a second set-mode replaces it instead of leaking
  // it.
  ReleaseAndClear(OV_ZBuffer);
  const OV_D3DDevice& device = OV_D3DDevices[OV_D3DChosenDevice];
  // A device without a Z-buffer returns 1 and leaves OV_ZBuffer null.
  if (!device.zBuffer) return 1;

  D3DDEVICEDESC caps;
  std::memcpy(&caps, device.caps, sizeof caps);
  const DWORD depths = caps.dwDeviceZBufferBitDepth;
  DWORD depth = 0;
  // The deepest offered depth wins, so a mask with the 16- and 24-bit flags gives 24.
  if (depths & DDBD_32)
    depth = 32;
  else if (depths & DDBD_24)
    depth = 24;
  else if (depths & DDBD_16)
    depth = 16;
  else if (depths & DDBD_8)
    depth = 8;
  else
    OV_FatalError("Unsupported Z-buffer depth requested by device.", "OV_D3D_CreateZBuffer");
  OV_Trace("ZBuffer Depth: %i", static_cast<int>(depth));

  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  desc.dwZBufferBitDepth = depth;
  // A hardware device gets its Z-buffer in video memory; any other device gets it in system
  // memory.
  desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | (device.hardware ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
  IDirectDrawSurface* first = nullptr;
  HRESULT r = OV_DirectDraw2->CreateSurface(&desc, &first, nullptr);
  if (FAILED(r)) {
    TraceFailure(__LINE__, r);
    // Running out of memory gets its own message, which suggests a smaller mode, before the
    // general failure message.
    if (r == DDERR_OUTOFMEMORY || r == DDERR_OUTOFVIDEOMEMORY)
      OV_FatalError(
          "There was not enough video memory to create the Z-buffer surface.  Please restart the program and try "
          "another fullscreen mode with less resolution or lower bit depth.",
          "OV_D3D_CreateZBuffer");
    OV_FatalError("CreateSurface for Z-buffer failed.", "OV_D3D_CreateZBuffer");
  }
  void* second = nullptr;
  OV_D3D_CHECK(first->QueryInterface(IID_IDirectDrawSurface2, &second), "Could not query the Z-buffer interface.",
               "OV_D3D_CreateZBuffer");
  OV_ZBuffer = static_cast<IDirectDrawSurface2*>(second);
  // Attaching the Z-buffer to the back buffer is what gives the device created on that buffer its
  // depth buffer, so OV_SetModeD3D calls this before CreateDevice.
  OV_D3D_CHECK(OV_BackBuffer->AddAttachedSurface(OV_ZBuffer), "AddAttachedBuffer failed for Z-Buffer.",
               "OV_D3D_CreateZBuffer");
  DDSURFACEDESC made;
  OV_D3D_CHECK(OV_GetSurfaceDesc(&made, OV_ZBuffer), "Failed to get surface description of Z buffer.",
               "OV_D3D_CreateZBuffer");
  // For a hardware device, a Z-buffer that did not end up in video memory ends the program.
  if (device.hardware && !(made.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY))
    OV_FatalError("Could not fit the Z-buffer in video memory for this hardware device.", "OV_D3D_CreateZBuffer");
  // The first interface is released only after every check; OV_ZBuffer holds its own reference
  // from QueryInterface.
  first->Release();
  return 1;
}

void OV_D3D_GetDeviceCaps() {
  D3DDEVICEDESC hardware{}, emulation{};
  hardware.dwSize = emulation.dwSize = sizeof(D3DDEVICEDESC);
  // A failure is only traced, and the flags are then taken from whatever the descriptions hold.
  const HRESULT r = OV_D3DDevice1Interface->GetCaps(&hardware, &emulation);
  if (FAILED(r)) TraceFailure(__LINE__, r);
  OV_ClearCapabilityFlags();
  const D3DPRIMCAPS& tri = hardware.dpcTriCaps;
  if (tri.dwRasterCaps & D3DPRASTERCAPS_FOGTABLE) OV_D3DFogTable = 1;
  // Flat alpha blending is preferred, and the stippled flag is set only without it, so at most one
  // of the two is 1.
  if (tri.dwShadeCaps & D3DPSHADECAPS_ALPHAFLATBLEND)
    OV_D3DAlphaBlend = 1;
  else if (tri.dwShadeCaps & D3DPSHADECAPS_ALPHAFLATSTIPPLED)
    OV_D3DAlphaStippled = 1;
  if (tri.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEAR) OV_D3DBilinear = 1;
  OV_Trace("Device Caps:");
  OV_Trace("FogTable: %i", OV_D3DFogTable);
  OV_Trace("AlphaBlend: %i", OV_D3DAlphaBlend);
  OV_Trace("AlphaStippled: %i", OV_D3DAlphaStippled);
  OV_Trace("BilinearFilter: %i", OV_D3DBilinear);
  // This traces the raw masked bit rather than 0 or 1.
  OV_Trace("RAlphaStippled: %i", static_cast<int>(tri.dwShadeCaps & D3DPSHADECAPS_ALPHAFLATSTIPPLED));
}

void OV_D3D_CreateBackground() {
  OV_D3D_CHECK(OV_Direct3D->CreateMaterial(&OV_BackgroundMaterial, nullptr), "CreateMaterial Failed",
               "OV_SetModeD3D");
  // The material starts zeroed, so all of its colours are 0, with a ramp size of 1.
  OV_BackgroundMaterialData = D3DMATERIAL{};
  OV_BackgroundMaterialData.dwSize = sizeof(D3DMATERIAL);
  OV_BackgroundMaterialData.dwRampSize = 1;
  OV_D3D_CHECK(OV_BackgroundMaterial->SetMaterial(&OV_BackgroundMaterialData), "SetMaterial Failed", "OV_SetModeD3D");
  // The handle is taken for the device, so this runs only after CreateDevice. The viewport's
  // SetBackground later uses that handle.
  OV_D3D_CHECK(OV_BackgroundMaterial->GetHandle(OV_D3DDeviceInterface, &OV_BackgroundHandle),
               "Material GetHandle Failed", "OV_SetModeD3D");
}

void OV_D3D_SetDefaultStates() {
  IDirect3DDevice2* d = OV_D3DDeviceInterface;
  d->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1);
  d->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
  // Back faces are culled by the engine itself, never by the device.
  d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
  d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
  // With LESSEQUAL a fragment at the same depth as the stored one also passes.
  d->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
  // Without linear filtering the magnification and minification filters stay at the device's
  // defaults.
  if (OV_D3DBilinear) {
    d->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    d->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
  }
}

int32_t OV_SetModeD3D(int32_t width, int32_t height, int32_t) {
  const OV_DisplayMode* mode = OV_FindDisplayMode(width, height);
  // The -1 comes before anything is released, so an unknown size leaves the current objects in
  // place.
  if (!mode) return -1;
  const OV_DisplayMode entry = *mode;
  // Objects of an earlier set-mode are released before jsetmode changes the mode under them.
  ReleaseEarlierSetMode();
  // The table's depth is used, which is 16 for the Direct3D list; the refresh parameter is
  // ignored.
  if (jsetmode(width, height, entry.bits, entry.refresh, 0) != 0) OV_FatalError("Jsetmode Failed", "internal");
  OV_ScreenPages = entry.pages;
  OV_ScreenBits = entry.bits;
  OV_CurrentPage = 0;

  OV_Trace("Making primary surface");
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  // DDSCAPS_3DDEVICE allows the back buffer of this chain to be the device's render target.
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  IDirectDrawSurface* front = nullptr;
  OV_D3D_CHECK(OV_DirectDraw2->CreateSurface(&desc, &front, nullptr), "CreateSurface Failed", "init");
  OV_Trace("Done Making primary surface");

  OV_Trace("Getting backbuffer");
  DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
  IDirectDrawSurface* back = nullptr;
  HRESULT r = front->GetAttachedSurface(&backCaps, &back);
  if (FAILED(r)) {
    TraceFailure(__LINE__, r);
    // The display mode is restored here before the fatal error is raised.
    OV_DirectDraw2->RestoreDisplayMode();
    OV_FatalError("GetAttachedSurface Failed", "init");
  }
  OV_Trace("Done Getting backbuffer");
  OV_Trace("Querying backbuffer");
  void* second = nullptr;
  OV_D3D_CHECK(back->QueryInterface(IID_IDirectDrawSurface2, &second),
               "Could not query back buffer interface in setmode.", "");
  OV_BackBuffer = static_cast<IDirectDrawSurface2*>(second);
  OV_Trace("Done Querying backbuffer");

  // The Z-buffer is made and attached to the back buffer before the device is created on that
  // buffer.
  OV_D3D_CreateZBuffer(width, height);

  OV_Trace("Making 3D device");
  // The device is created from the chosen GUID on the back buffer's first interface.
  OV_D3D_CHECK(OV_Direct3D->CreateDevice(OV_D3DDevices[OV_D3DChosenDevice].guid, back, &OV_D3DDeviceInterface),
               "Direct3D Create Device Failed", "OV_SetModeD3D");
  OV_Trace("Done Making 3D device");
  OV_Trace("Querying D3D device");
  void* device1 = nullptr;
  // The older device interface is kept for the capabilities and texture handles.
  OV_D3D_CHECK(OV_D3DDeviceInterface->QueryInterface(IID_IDirect3DDevice, &device1),
               "Could not query d3d interface in setmode.", "");
  OV_D3DDevice1Interface = static_cast<IDirect3DDevice*>(device1);
  OV_Trace("Done Querying D3D device");

  second = nullptr;
  OV_D3D_CHECK(front->QueryInterface(IID_IDirectDrawSurface2, &second),
               "Could not query front buffer interface in setmode.", "");
  OV_PrimarySurface = static_cast<IDirectDrawSurface2*>(second);
  // Both first interfaces are released now; the IDirectDrawSurface2 interfaces obtained by
  // QueryInterface keep their own references.
  front->Release();
  back->Release();

  // The capabilities come first so the flags are known. The format count is reset so the
  // enumeration refills the table from index 0 instead of appending to it.
  OV_D3D_GetDeviceCaps();
  OV_TextureFormatCount = 0;
  OV_D3D_EnumTextureFormats();
  // The background needs the device for its handle, and it must exist before the viewport's
  // SetBackground below.
  OV_D3D_CreateBackground();

  D3DVIEWPORT& v = OV_D3DViewportData;
  v = D3DVIEWPORT{};
  v.dwSize = sizeof v;
  v.dwX = 0;
  v.dwY = 0;
  v.dwWidth = static_cast<DWORD>(width);
  v.dwHeight = static_cast<DWORD>(height);
  // The scales are half the screen size and the max X and Y are 1, so at 640x480 the scales are
  // 320 and 240 and x from -1 to 1 spans all 640 pixels.
  v.dvScaleX = static_cast<float>(width) * 0.5f;
  v.dvScaleY = static_cast<float>(height) * 0.5f;
  v.dvMaxX = 1.0f;
  v.dvMaxY = 1.0f;
  v.dvMinZ = 0.0f;
  v.dvMaxZ = 0.0f;
  // The viewport is created, then added to the device, then given its description, then made
  // current, and finally given the background; it must be added before SetCurrentViewport.
  OV_D3D_CHECK(OV_Direct3D->CreateViewport(&OV_D3DViewport, nullptr), "CreateViewport Failed", "OV_SetModeD3D");
  OV_D3D_CHECK(OV_D3DDeviceInterface->AddViewport(OV_D3DViewport), "AddViewport Failed", "OV_SetModeD3D");
  OV_D3D_CHECK(OV_D3DViewport->SetViewport(&v), "SetViewport Failed", "OV_SetModeD3D");
  OV_D3D_CHECK(OV_D3DDeviceInterface->SetCurrentViewport(OV_D3DViewport), "SetCurrentViewport Failed",
               "OV_SetModeD3D");
  OV_D3D_CHECK(OV_D3DViewport->SetBackground(OV_BackgroundHandle), "SetBackground Failed", "OV_SetModeD3D");

  // The default states are set last because the filtering choice depends on the bilinear flag read
  // from the capabilities.
  OV_D3D_SetDefaultStates();
  return 1;
}

void OV_ShutdownD3D() {
  OV_Trace("Shutting down D3D");
  OV_Trace("Releasing Background Material");
  // Objects go before what they were made on: the material, both device interfaces, the Z-buffer,
  // the primary with its back buffer, Direct3D, and then the DirectDraw objects.
  ReleaseAndClear(OV_BackgroundMaterial);
  OV_Trace("Releasing D3D Device1");
  ReleaseAndClear(OV_D3DDevice1Interface);
  OV_Trace("Releasing D3D Device2");
  ReleaseAndClear(OV_D3DDeviceInterface);
  OV_Trace("Releasing Zbuffer");
  ReleaseAndClear(OV_ZBuffer);
  OV_Trace("Releasing Primary surface");
  // Jix's current surface is cleared when it is either screen surface, so nothing draws to
  // released memory.
  if (jcursurface == OV_PrimarySurface || jcursurface == OV_BackBuffer) jcursurface = nullptr;
  ReleaseAndClear(OV_PrimarySurface);
  OV_BackBuffer = nullptr;  // went with the primary
  OV_Trace("Releasing D3D");
  ReleaseAndClear(OV_Direct3D);
  // Restoring the display mode needs IDirectDraw2, so it happens before that object is released.
  if (OV_DirectDraw2) {
    OV_Trace("Restoring display mode");
    OV_DirectDraw2->RestoreDisplayMode();
  }
  OV_Trace("Releasing DDraw");
  ReleaseAndClear(OV_DirectDraw2);
  ReleaseAndClear(OV_DirectDraw);
  OV_Trace("Done shutdown  D3D");
  // The deferred queue is freed only when a positive capacity was set, and it is nulled so that a
  // second shutdown frees nothing twice.
  if (OV_MaxPolygons > 0) {
    std::free(OV_D3DQueue);
    OV_D3DQueue = nullptr;
  }
}
