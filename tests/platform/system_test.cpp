#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "platform/win32.h"

namespace {

TEST(CommandLine, RebuiltFromArgvWithQuotesAroundBlanks) {
  const char* argv[] = {"/opt/orvane/tintbox", "My Model.OVM", "", "-s", "2"};
  PL_SetCommandLine(5, argv);
  EXPECT_STREQ(GetCommandLineA(), "/opt/orvane/tintbox \"My Model.OVM\" \"\" -s 2");
}

TEST(SplitPath, PartsAsWindowsGivesThem) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
  } cases[] = {
      {"c:\\tools\\TINTBOX.EXE", "c:", "\\tools\\", "TINTBOX", ".EXE"},
      {"/usr/bin/sceneport", "", "/usr/bin/", "sceneport", ""},
      {"sceneport", "", "", "sceneport", ""},
      {"a.b/c.d.e", "", "a.b/", "c.d", ".e"},
      {"dir//", "", "dir//", "", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(fname, c.fname);
    EXPECT_STREQ(ext, c.ext);
  }
  // A folder longer than the buffer is cut, never overrun.
  std::string longPath(5000, 'x');
  longPath += "/f.e";
  char dir[_MAX_DIR];
  _splitpath(longPath.c_str(), nullptr, dir, nullptr, nullptr);
  EXPECT_EQ(std::string(dir).size(), _MAX_DIR - 1);
}

TEST(Drives, AreZeroAndChangingThemSucceeds) {
  EXPECT_EQ(_getdrive(), 0);
  EXPECT_EQ(_chdrive(3), 0);
  char small[2];
  EXPECT_EQ(_getcwd(small, sizeof small), nullptr);  // too small: refused, not overrun
  EXPECT_NE(PL_ProgramFolder()[0], 0);
}

std::atomic<int> g_runs{0};
DWORD Worker(LPVOID p) {
  auto* ev = static_cast<HANDLE*>(p);
  WaitForSingleObject(*ev, INFINITE);
  ++g_runs;
  return 42;
}

TEST(Threads, EventsReleaseAThreadWhoseExitCodeIsKept) {
  HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE t = CreateThread(nullptr, 0, Worker, &ev, 0, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 10), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 259u);
  SetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(g_runs, 1);
  // An auto-reset event was consumed by the one wait.
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  CloseHandle(t);
  CloseHandle(ev);
}

// The owner enters again without blocking. The entries run on a thread of their own, so that
// a lock which is not recursive shows as a failure, not as a test that never ends.
TEST(Threads, CriticalSectionsAreRecursive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  auto owner = std::async(std::launch::async, [&cs] {
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
  });
  if (owner.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // The thread cannot be stopped, and the future would wait for it: end the process here.
    ADD_FAILURE() << "the owner's second EnterCriticalSection blocked";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  DeleteCriticalSection(&cs);
  EXPECT_EQ(cs.impl, nullptr);
}

TEST(Clocks, CounterAndMillisecondsAdvance) {
  LARGE_INTEGER f, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_GT(f.u.LowPart, 0u);
  QueryPerformanceCounter(&a);
  const DWORD t0 = timeGetTime();
  Sleep(2);
  QueryPerformanceCounter(&b);
  EXPECT_GT(b.QuadPart, a.QuadPart);
  EXPECT_GE(static_cast<DWORD>(timeGetTime() - t0), 1u);
}

}  // namespace
