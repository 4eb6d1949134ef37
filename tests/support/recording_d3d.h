// A Direct3D for tests of the engine's Direct3D driver: it takes the place of the layer's own
// while it lives, writes one line per call into `log` in call order, answers success (or what
// a test asks for), and hands out handles. It draws nothing; the vertices of every
// DrawPrimitive are kept.
//
// Lines, as a test compares them:
//   "QueryDirect3D", "EnumDevices", "CreateMaterial", "CreateViewport", "CreateDevice HAL"
//   (the device's name, or "?" for an unknown GUID), "QueryTexture 64x64",
//   "GetCaps", "AddViewport", "EnumTextureFormats", "BeginScene", "EndScene",
//   "SetCurrentViewport", "SetRenderState ZFUNC LESSEQUAL" (value names for enumerated
//   states, numbers for the others), "DrawPrimitive TRIANGLELIST TLVERTEX 3 4" (count, flags),
//   "SetViewport 0 0 640 480 320 240 1 1 0 0", "SetBackground 1", "Clear 1 0 0 640 480 3"
//   (count, the first rectangle, flags), "SetMaterial 0.5 0 0 0" (diffuse r g b a),
//   "GetHandle material 1", "GetHandle texture 2", "Load", "Release Device2" (one per Release
//   call, with the interface name).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d.h"

class RecordingD3D final : public PlDirect3DProvider {
 public:
  RecordingD3D();   // installs itself
  ~RecordingD3D();  // puts the layer's own back

  // What EnumDevices reports: by default one RGB hardware device named "HAL", with a 16- and
  // 24-bit Z-buffer, perspective textures, alpha blending and linear filtering, then the
  // emulation device "Emulation" (no hardware colour model).
  std::vector<PlD3DDevice> devices;
  // What EnumTextureFormats reports: by default RGB565, ARGB1555 and P8.
  std::vector<DDSURFACEDESC> textureFormats;
  // Calls that should fail, by line start ("CreateDevice", "SetRenderState ZENABLE",
  // "Load"): the result they return instead of DD_OK.
  std::map<std::string, HRESULT> failures;
  // Loads that succeed before every further Load fails with DDERR_OUTOFVIDEOMEMORY; -1 = all.
  int loadsLeft = -1;
  // The next n Loads fail with DDERR_OUTOFVIDEOMEMORY (before loadsLeft is counted).
  int failingLoads = 0;

  std::vector<std::string> log;
  std::vector<D3DTLVERTEX> vertices;  // of every DrawPrimitive, in order

  // The lines that start with prefix, in order.
  std::vector<std::string> Lines(const std::string& prefix) const;
  int Count(const std::string& prefix) const;

  static DDSURFACEDESC Format(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a);
  static const char* StateName(D3DRENDERSTATETYPE state);

  // PlDirect3DProvider
  HRESULT QueryDirect3D(LPDIRECTDRAW dd, LPDIRECT3D2* out) override;
  HRESULT QueryTexture(LPDIRECTDRAWSURFACE surface, LPDIRECT3DTEXTURE* out) override;

  // Writes a line; returns the failure a test asked for, else DD_OK.
  HRESULT Record(const std::string& line);
  DWORD NextHandle() { return ++handles_; }

  struct Object;  // a recorded object; all are kept until the recorder goes
  void Keep(Object* o);

 private:
  std::vector<std::unique_ptr<Object>> objects_;
  LPDIRECT3D2 d3d_ = nullptr;
  DWORD handles_ = 0;
};
