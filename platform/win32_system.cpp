// Command line, threads, events, critical sections, clocks and folders.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/win32.h"

// ---- Command line -----------------------------------------------------------------------

namespace {
// Holds the line built by PL_SetCommandLine. GetCommandLineA returns a pointer into this string,
// so a later PL_SetCommandLine call can invalidate pointers handed out earlier.
std::string g_commandLine;
}

void PL_SetCommandLine(int argc, const char* const* argv) {
  std::string line;
  // Stops after argc entries or at the first null entry, whichever comes first; a null argv gives
  // an empty line. Example: {"game", "my file", ""} becomes: game "my file" "".
  for (int i = 0; i < argc && argv && argv[i]; ++i) {
    if (i) line += ' ';
    const std::string arg = argv[i];
    // Blanks separate arguments on the line, so an argument holding one is quoted; an empty
    // argument is quoted so that it is not lost.
    if (arg.empty() || arg.find(' ') != std::string::npos)
      line += '"' + arg + '"';
    else
      line += arg;
  }
  g_commandLine = line;
}

LPSTR GetCommandLineA() { return g_commandLine.data(); }

// ---- Handles ------------------------------------------------------------------------------

struct PlHandleObject {
  // The destructor is virtual so that CloseHandle, which deletes through a HANDLE, runs the
  // ThreadObject or EventObject destructor.
  virtual ~PlHandleObject() = default;
  // Waits until signalled; false on timeout.
  virtual bool Wait(DWORD ms) = 0;
};

namespace {

// INFINITE waits with no deadline. Otherwise wait_for re-checks pred after spurious wakeups and
// returns pred's final value, so true means the condition held and false means time ran out. With
// ms of 0, pred is checked once and the call does not block.
template <class Pred>
bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD ms, Pred pred) {
  if (ms == INFINITE) {
    cv.wait(lock, pred);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
}

// Shared by shared_ptr between the handle and the running thread, so a thread that outlives its
// closed, detached handle can still record its exit code.
struct ThreadState {
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  DWORD exitCode = 0;
};

struct ThreadObject : PlHandleObject {
  std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
  std::thread thread;
  bool Wait(DWORD ms) override {
    std::unique_lock<std::mutex> lock(state->mutex);
    return WaitOn(state->done_cv, lock, ms, [&] { return state->done; });
  }
  // done is read under the mutex. A thread that finishes just after this check is still detached,
  // and its own copy of the shared state keeps that state alive.
  ~ThreadObject() override {
    if (!thread.joinable()) return;
    bool finished;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      finished = state->done;
    }
    // A finished thread is joined; a running one goes on detached, as closing a thread
    // handle on Windows leaves the thread running.
    if (finished)
      thread.join();
    else
      thread.detach();
  }
};

// A manual-reset event stays signalled until ResetEvent. An auto-reset event is consumed by the
// waiter whose Wait returns true.
struct EventObject : PlHandleObject {
  std::mutex mutex;
  std::condition_variable cv;
  bool manualReset = false;
  bool signalled = false;
  bool Wait(DWORD ms) override {
    std::unique_lock<std::mutex> lock(mutex);
    if (!WaitOn(cv, lock, ms, [&] { return signalled; })) return false;
    // The flag is cleared under the same lock, so among several woken waiters only the first to
    // get the lock returns true.
    if (!manualReset) signalled = false;
    return true;
  }
};

}  // namespace

HANDLE CreateThread(LPVOID, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    DWORD* threadId) {
  // The security attributes and stack size are ignored. A suspended start cannot be provided, so
  // it fails with null, as a null start routine does.
  if (!start || (flags & CREATE_SUSPENDED)) return nullptr;
  auto* t = new ThreadObject;
  std::shared_ptr<ThreadState> state = t->state;
  try {
    // The lambda captures the state by value. When start returns, the exit code and done flag are
    // set under the mutex and every waiter is woken.
    t->thread = std::thread([state, start, parameter] {
      const DWORD code = start(parameter);
      std::lock_guard<std::mutex> lock(state->mutex);
      state->exitCode = code;
      state->done = true;
      state->done_cv.notify_all();
    });
  } catch (...) {
    delete t;
    return nullptr;
  }
  // Ids run 1, 2, 3 in creation order and are not tied to the operating system's thread id.
  static DWORD nextId = 1;
  if (threadId) *threadId = nextId++;
  return t;
}

BOOL SetThreadPriority(HANDLE thread, int) {
  // The priority is ignored; the call succeeds only when the handle is a thread.
  return dynamic_cast<ThreadObject*>(thread) ? TRUE : FALSE;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto* t = dynamic_cast<ThreadObject*>(thread);
  // Fails for a handle that is not a thread or a null output pointer.
  if (!t || !exitCode) return FALSE;
  std::lock_guard<std::mutex> lock(t->state->mutex);
  *exitCode = t->state->done ? t->state->exitCode : 259;  // 259: still active
  return TRUE;
}

HANDLE CreateEventA(LPVOID, BOOL manualReset, BOOL initialState, LPCSTR) {
  auto* e = new EventObject;
  e->manualReset = manualReset != FALSE;
  e->signalled = initialState != FALSE;
  return e;
}

BOOL SetEvent(HANDLE event) {
  auto* e = dynamic_cast<EventObject*>(event);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> lock(e->mutex);
  e->signalled = true;
  if (e->manualReset)
    e->cv.notify_all();
  else
    e->cv.notify_one();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto* e = dynamic_cast<EventObject*>(event);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> lock(e->mutex);
  e->signalled = false;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  if (!object) return WAIT_FAILED;
  // Only a null handle gives WAIT_FAILED. A thread handle is signalled once its routine has
  // returned; waiting on an auto-reset event consumes its signal.
  return object->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE object) {
  if (!object) return FALSE;
  delete object;
  return TRUE;
}

// ---- Critical sections --------------------------------------------------------------------

struct PlCriticalSection {
  // Recursive, so a thread that already holds the section can enter again; each Enter needs a
  // matching Leave.
  std::recursive_mutex mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  if (section) section->impl = new PlCriticalSection;
}
void EnterCriticalSection(CRITICAL_SECTION* section) {
  if (section && section->impl) section->impl->mutex.lock();
}
void LeaveCriticalSection(CRITICAL_SECTION* section) {
  if (section && section->impl) section->impl->mutex.unlock();
}
void DeleteCriticalSection(CRITICAL_SECTION* section) {
  if (!section) return;
  // impl is nulled, so Enter and Leave on a deleted section do nothing.
  delete section->impl;
  section->impl = nullptr;
}

// ---- Clocks -------------------------------------------------------------------------------

namespace {
int64_t MonotonicNs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Nanoseconds from an unspecified monotonic origin; an int64_t holds about 292 years of them.
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

void Sleep(DWORD milliseconds) {
  // A zero wait yields the rest of the time slice instead of sleeping.
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  count->QuadPart = MonotonicNs();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  // One billion ticks per second matches MonotonicNs, so a count difference of 16,666,667 divided
  // by this gives about 0.0167 s.
  frequency->QuadPart = 1000000000;
  return TRUE;
}

// Milliseconds are truncated to 32 bits and wrap about every 49.7 days. Differences taken by
// unsigned subtraction stay correct across the wrap.
DWORD timeGetTime() { return static_cast<DWORD>(static_cast<uint64_t>(MonotonicNs() / 1000000)); }
DWORD GetTickCount() { return timeGetTime(); }

// ---- Folders ------------------------------------------------------------------------------

namespace {
void CopyPart(char* out, size_t size, const char* begin, const char* end) {
  if (!out) return;
  // Copies [begin, end), cut to size - 1 characters, and always terminates; size must be at least
  // 1.
  const size_t n = std::min(static_cast<size_t>(end - begin), size - 1);
  std::memcpy(out, begin, n);
  out[n] = 0;
}
}  // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  if (!path) path = "";
  const char* p = path;
  const char* end = path + std::strlen(path);
  // A drive is taken only for a letter followed by a colon; otherwise drive becomes empty.
  if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') {
    CopyPart(drive, _MAX_DRIVE, p, p + 2);
    p += 2;
  } else {
    CopyPart(drive, _MAX_DRIVE, p, p);
  }
  const char* lastSep = nullptr;
  for (const char* q = p; q < end; ++q)
    if (*q == '/' || *q == '\\') lastSep = q;
  const char* name = lastSep ? lastSep + 1 : p;
  CopyPart(dir, _MAX_DIR, p, name);
  const char* dot = nullptr;
  // The last dot after the last separator starts the extension. Example: "C:\data\map.v2.dat"
  // gives drive "C:", dir "\data\", fname "map.v2" and ext ".dat". "README" has an empty
  // extension, while ".profile" has an empty name.
  for (const char* q = name; q < end; ++q)
    if (*q == '.') dot = q;
  if (!dot) dot = end;
  CopyPart(fname, _MAX_FNAME, name, dot);
  CopyPart(ext, _MAX_EXT, dot, end);
}

char* _getcwd(char* buffer, int size) {
  // A null buffer or non-positive size is rejected before it can reach getcwd.
  if (!buffer || size <= 0) return nullptr;
  return ::getcwd(buffer, static_cast<size_t>(size));
}

int _chdir(const char* path) {
  if (!path || !*path) return -1;
  // The path is passed through PL_ResolvePath first; the result is 0 on success and -1 on failure.
  return ::chdir(PL_ResolvePath(path).c_str()) == 0 ? 0 : -1;
}

// There are no drives: the drive number is 0, and changing drive succeeds without doing anything.
int _getdrive() { return 0; }
int _chdrive(int) { return 0; }

const char* PL_ProgramFolder() {
  // Computed once, on the first call, from the /proc/self/exe link. readlink does not terminate
  // its output, so the returned length n is used. The result has no trailing slash, is "/" for the
  // root and is empty when the link cannot be read or holds no slash.
  static std::string folder = [] {
    char buf[_MAX_PATH];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string exe(buf, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
  }();
  return folder.c_str();
}
