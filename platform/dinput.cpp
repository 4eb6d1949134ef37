// DirectInput devices over the back end's mouse and keyboard.
#include "platform/dinput.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/released.h"
#include "platform/win32.h"

#define PL_IID(name, n) const GUID name = {0x0A7E0100u + (n), 0x4F52, 0x5641, {0x4E, 0x45, 0x20, 0x32, 0x2E, 0x35, 0x01, 0x00}};
PL_IID(GUID_SysMouse, 1)
PL_IID(GUID_SysKeyboard, 2)
PL_IID(IID_IDirectInputA, 3)
PL_IID(IID_IDirectInputDeviceA, 4)
#undef PL_IID

const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 2, sizeof(DIMOUSESTATE), 0, nullptr};
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 2, 256, 0, nullptr};

namespace {

enum class Kind { Mouse, Keyboard };

// What the polls report of one button or key: every change the back end saw, one a poll. A
// press and release that both came between two polls are seen: down at the next poll, up at
// a later one (a release and press while held the other way round).
class Latch {
 public:
  bool Next(bool down, int changes) {
    int owed = owed_ + changes;
    // An odd count means the state now differs from the one reported; a count that says
    // otherwise missed a change, and the state now wins.
    if ((owed % 2 == 1) != (down != shown_)) ++owed;
    // A burst is cut to its last press and release, ending in the state now.
    while (owed > 3) owed -= 2;
    if (owed > 0) {
      shown_ = !shown_;
      --owed;
    }
    owed_ = owed;
    return shown_;
  }
  void Forget() { owed_ = 0; }

 private:
  bool shown_ = false;
  int owed_ = 0;
};

class Device;
std::vector<Device*> g_devices;  // live devices, for deactivation

class Device final : public IDirectInputDeviceA, public PlReleased {
 public:
  explicit Device(Kind k) : kind_(k) { g_devices.push_back(this); }
  bool StillHeld() const override { return refs_ != 0; }

  HRESULT QueryInterface(REFIID iid, LPVOID* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (dead_) return DIERR_NOTINITIALIZED;
    if (!IsEqualGUID(iid, IID_IDirectInputDeviceA) && !IsEqualGUID(iid, IID_IUnknown)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IDirectInputDeviceA*>(this);
    return DI_OK;
  }
  ULONG AddRef() override { return dead_ ? 0 : ++refs_; }
  ULONG Release() override {
    if (dead_) return 0;
    if (--refs_ > 0) return refs_;
    if (acquired_) Unacquire();
    g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), this), g_devices.end());
    dead_ = true;
    std::vector<Latch>().swap(latches_);
    PL_Bury(this);
    return 0;
  }

  HRESULT Acquire() override {
    if (dead_) return DIERR_NOTINITIALIZED;
    if (!format_) return DIERR_INVALIDPARAM;
    if (acquired_) return DI_NOEFFECT;
    if (PL_ShouldFail(kind_ == Kind::Mouse ? PL_FAIL_ACQUIRE_MOUSE : PL_FAIL_ACQUIRE_KEYBOARD))
      return DIERR_OTHERAPPHASPRIO;
    if ((flags_ & DISCL_FOREGROUND) && (!window_ || GetActiveWindow() != window_)) return DIERR_OTHERAPPHASPRIO;
    acquired_ = true;
    lost_ = false;
    // Motion and changes from before the acquisition are not this device's.
    for (Latch& l : latches_) l.Forget();
    if (kind_ == Kind::Mouse) {
      PL_Backend().DiscardMouseMotion();
      if (flags_ & DISCL_EXCLUSIVE) PL_Backend().SetRelativeMouse(true);
    } else {
      PL_Backend().DiscardKeyChanges();
    }
    return DI_OK;
  }

  HRESULT Unacquire() override {
    if (dead_) return DIERR_NOTINITIALIZED;
    if (!acquired_) return DI_NOEFFECT;
    Drop();
    return DI_OK;
  }

  HRESULT GetDeviceState(DWORD size, LPVOID data) override {
    if (dead_) return DIERR_NOTINITIALIZED;
    if (!data || !format_ || size != format_->dwDataSize) return DIERR_INVALIDPARAM;
    if (lost_) {
      lost_ = false;
      return DIERR_INPUTLOST;
    }
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (kind_ == Kind::Mouse) {
      DIMOUSESTATE st{};
      int32_t dx = 0, dy = 0;
      uint8_t changes[4] = {};
      PL_Backend().ReadMouse(&dx, &dy, st.rgbButtons, changes);
      st.lX = dx;
      st.lY = dy;
      for (int i = 0; i < 4; ++i) st.rgbButtons[i] = latches_[i].Next(st.rgbButtons[i] != 0, changes[i]) ? 0x80 : 0;
      std::memcpy(data, &st, sizeof st);
    } else {
      uint8_t* keys = static_cast<uint8_t*>(data);
      uint8_t changes[256] = {};
      PL_Backend().ReadKeyboard(keys, changes);
      for (int i = 0; i < 256; ++i) keys[i] = latches_[i].Next(keys[i] != 0, changes[i]) ? 0x80 : 0;
    }
    return DI_OK;
  }

  HRESULT SetDataFormat(LPCDIDATAFORMAT format) override {
    if (dead_) return DIERR_NOTINITIALIZED;
    if (!format) return DIERR_INVALIDPARAM;
    if (acquired_) return DIERR_ACQUIRED;
    if (PL_ShouldFail(PL_FAIL_SETDATAFORMAT)) return DIERR_INVALIDPARAM;
    const DIDATAFORMAT& want = kind_ == Kind::Mouse ? c_dfDIMouse : c_dfDIKeyboard;
    if (format->dwSize != sizeof(DIDATAFORMAT) || format->dwDataSize != want.dwDataSize) return DIERR_INVALIDPARAM;
    format_ = &want;
    return DI_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    if (dead_) return DIERR_NOTINITIALIZED;
    if (acquired_) return DIERR_ACQUIRED;
    if (PL_ShouldFail(PL_FAIL_SETCOOPERATIVELEVEL_INPUT)) return DIERR_INVALIDPARAM;
    const bool ex = flags & DISCL_EXCLUSIVE, nonex = flags & DISCL_NONEXCLUSIVE;
    const bool fg = flags & DISCL_FOREGROUND, bg = flags & DISCL_BACKGROUND;
    if (ex == nonex || fg == bg || !IsWindow(window)) return DIERR_INVALIDPARAM;
    if (kind_ == Kind::Keyboard && ex && bg) return DIERR_INVALIDPARAM;  // would capture the system
    window_ = window;
    flags_ = flags;
    return DI_OK;
  }

  // The window lost the foreground: a foreground device loses its acquisition.
  void Deactivated() {
    if (!acquired_ || !(flags_ & DISCL_FOREGROUND)) return;
    Drop();
    lost_ = true;
  }

 private:
  void Drop() {
    acquired_ = false;
    if (kind_ == Kind::Mouse && (flags_ & DISCL_EXCLUSIVE)) PL_Backend().SetRelativeMouse(false);
  }

  Kind kind_;
  ULONG refs_ = 1;
  bool dead_ = false;  // released: every call fails (platform/released.h)
  const DIDATAFORMAT* format_ = nullptr;
  HWND window_ = nullptr;
  DWORD flags_ = 0;
  bool acquired_ = false;
  bool lost_ = false;
  std::vector<Latch> latches_ = std::vector<Latch>(kind_ == Kind::Mouse ? 4 : 256);
};

class Input final : public IDirectInputA, public PlReleased {
 public:
  bool StillHeld() const override { return refs_ != 0; }

  HRESULT QueryInterface(REFIID iid, LPVOID* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (dead_) return DIERR_NOTINITIALIZED;
    if (!IsEqualGUID(iid, IID_IDirectInputA) && !IsEqualGUID(iid, IID_IUnknown)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IDirectInputA*>(this);
    return DI_OK;
  }
  ULONG AddRef() override { return dead_ ? 0 : ++refs_; }
  // Devices made by the object outlive it, as they hold no link to it.
  ULONG Release() override {
    if (dead_) return 0;
    if (--refs_ > 0) return refs_;
    dead_ = true;
    PL_Bury(this);
    return 0;
  }

  HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICEA* out, IUnknown*) override {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (dead_) return DIERR_NOTINITIALIZED;
    if (IsEqualGUID(guid, GUID_SysMouse)) {
      if (PL_ShouldFail(PL_FAIL_CREATEDEVICE_MOUSE)) return DIERR_DEVICENOTREG;
      *out = new Device(Kind::Mouse);
    } else if (IsEqualGUID(guid, GUID_SysKeyboard)) {
      if (PL_ShouldFail(PL_FAIL_CREATEDEVICE_KEYBOARD)) return DIERR_DEVICENOTREG;
      *out = new Device(Kind::Keyboard);
    } else {
      return DIERR_DEVICENOTREG;
    }
    return DI_OK;
  }

  HRESULT GetDeviceStatus(REFGUID guid) override {
    if (dead_) return DIERR_NOTINITIALIZED;
    return IsEqualGUID(guid, GUID_SysMouse) || IsEqualGUID(guid, GUID_SysKeyboard) ? DI_OK : DIERR_DEVICENOTREG;
  }

 private:
  ULONG refs_ = 1;
  bool dead_ = false;  // released: every call fails (platform/released.h)
};

}  // namespace

HRESULT DirectInputCreateA(HINSTANCE, DWORD version, LPDIRECTINPUTA* out, IUnknown*) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (version > 0x0500) return DIERR_OLDDIRECTINPUTVERSION;
  if (PL_ShouldFail(PL_FAIL_DIRECTINPUTCREATE)) return DIERR_OUTOFMEMORY;
  *out = new Input;
  return DI_OK;
}

void PL_InputOnDeactivate() {
  const std::vector<Device*> devices = g_devices;
  for (Device* d : devices) d->Deactivated();
}
