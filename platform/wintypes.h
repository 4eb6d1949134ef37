// Basic types of the platform layer. The engine is written against Win32- and
// DirectX-shaped calls; these are our own definitions of the types those calls use.
#pragma once

#include <cstdint>
#include <cstring>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using HRESULT = int32_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Opaque handles. Each kind is its own pointer type so that they cannot be mixed up.
struct PlWindow;
struct PlInstance;
struct PlIcon;
struct PlCursor;
struct PlBrush;
struct PlMenu;
struct PlHandleObject;
struct PlDeviceContext;
using HWND = PlWindow*;
using HINSTANCE = PlInstance*;
using HICON = PlIcon*;
using HCURSOR = PlCursor*;
using HBRUSH = PlBrush*;
using HMENU = PlMenu*;
using HANDLE = PlHandleObject*;
using HDC = PlDeviceContext*;

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);
using REFGUID = const GUID&;
using REFIID = const GUID&;
using LPGUID = GUID*;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

struct RECT {
  LONG left, top, right, bottom;
};
using LPRECT = RECT*;

struct POINT {
  LONG x, y;
};

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define S_OK static_cast<HRESULT>(0)
