// The COM-style base of the DirectDraw, Direct3D and DirectInput interfaces: every interface
// keeps its own reference count; an object lives while any of its interfaces is referenced.
#pragma once

#include "platform/wintypes.h"

constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

struct IUnknown {
  // Another interface of the same object, with its count raised; E_NOINTERFACE when the
  // object has no such interface (*out is then null).
  virtual HRESULT QueryInterface(REFIID iid, LPVOID* out) = 0;
  virtual ULONG AddRef() = 0;
  // Lowers this interface's count and returns it; releasing an interface whose count is
  // already 0 does nothing.
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // objects end through Release, never through delete
};
using LPUNKNOWN = IUnknown*;

extern const GUID IID_IUnknown;
