#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/replace_file.h"
#include "support/stopped_save.h"
#include "support/test_util.h"

// The C library's fdopen, failing as it does when no memory is left for a stream while
// failFdopen is set.
namespace {
bool failFdopen = false;
}
extern "C" FILE* fdopen(int fd, const char* mode) {
  if (failFdopen) {
    errno = ENOMEM;
    return nullptr;
  }
  using Real = FILE* (*)(int, const char*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fdopen"));
  return real(fd, mode);
}

namespace {

// The temporary file lies in the target's folder under the target's name and six characters
// mkstemp fills in; a name too long for both is cut short, never inside a character, and the
// folder's part of the path never is.
TEST(ReplaceFile, TheTemporaryNameIsTheTargetsCutToTheFoldersLimit) {
  testutil::TempDir dir;
  const std::string folder = dir.path() + "/";
  const std::string e_grave = "\xc3\xa8";  // two bytes
  const struct {
    std::string name, kept;  // the target's name, the part of it the temporary file keeps
  } cases[] = {
      {"MODEL.OVM", "MODEL.OVM"},
      {std::string(248, 'N'), std::string(248, 'N')},
      {std::string(255, 'N'), std::string(248, 'N')},
      {std::string(247, 'N') + e_grave + "X", std::string(247, 'N')},
      {std::string(246, 'N') + e_grave + "X", std::string(246, 'N') + e_grave},
      {std::string(255, '\x80'), "\x80"},  // no character starts in it: one byte is kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.name.size()) + " bytes");
    EXPECT_EQ(PL_TemporaryPattern(folder + c.name), folder + c.kept + ".XXXXXX");
    std::string made = folder + c.kept + ".XXXXXX";
    const int fd = mkstemp(made.data());
    ASSERT_GE(fd, 0) << "the pattern names a file the folder can hold";
    close(fd);
    EXPECT_TRUE(PL_IsTemporaryOf(made, folder + c.name)) << made;
  }
  EXPECT_EQ(PL_TemporaryPattern("MODEL.OVM"), "MODEL.OVM.XXXXXX");
  // Not the temporary file of MODEL.OVM: the file itself, another suffix (one without the
  // dot before the six characters too), another folder.
  for (const std::string& other : {folder + "MODEL.OVM", folder + "MODEL.OVM.tmp", folder + "MODEL.OVM.1234567",
                                   folder + "MODEL.OV.123456", folder + "MODEL.OVM_123456",
                                   dir.path() + "/x/MODEL.OVM.123456"})
    EXPECT_FALSE(PL_IsTemporaryOf(other, folder + "MODEL.OVM")) << other;
}

// A stream that cannot be had for the temporary file fails the replacement with the system's
// reason, writes nothing and leaves the old file and no temporary one.
TEST(ReplaceFile, NoStreamForTheTemporaryFileFailsAndKeepsTheOldFile) {
  testutil::TempDir dir;
  const std::string target = dir.file("MODEL.OVM");
  testutil::WriteText(target, "keep me");
  PL_ReplaceFailure failure;
  failure.Start(target.c_str());
  bool wrote = false;
  failFdopen = true;
  const bool replaced = PL_ReplaceFile(target.c_str(), [&](FILE*, bool) { return wrote = true; }, &failure);
  failFdopen = false;
  EXPECT_FALSE(replaced);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(failure.reason, "Cannot allocate memory");
  EXPECT_EQ(testutil::ReadText(target), "keep me");
  EXPECT_EQ(testutil::TemporaryFiles(dir.path(), "MODEL.OVM"), std::vector<std::string>{});
}

// A program started with its standard input closed gets descriptor 0 for the temporary file:
// a signal that ends it during the write still removes the file.
TEST(ReplaceFile, ATemporaryFileOnDescriptorZeroIsRemovedWhenASignalEndsTheProgram) {
  testutil::TempDir dir;
  const std::string target = dir.file("MODEL.OVM");
  testutil::WriteText(target, "keep me");
  const auto replaceSignalled = [&] {
    close(0);
    PL_ReplaceFailure failure;
    failure.Start(target.c_str());
    PL_ReplaceFile(target.c_str(), [](FILE* f, bool) { return fileno(f) == 0 && raise(SIGTERM) == 0; }, &failure);
    std::exit(1);  // not on descriptor 0, or not ended by the signal
  };
  EXPECT_EXIT(replaceSignalled(), testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(testutil::ReadText(target), "keep me");
  EXPECT_EQ(testutil::TemporaryFiles(dir.path(), "MODEL.OVM"), std::vector<std::string>{});
}

}  // namespace
