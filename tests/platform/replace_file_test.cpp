#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/replace_file.h"
#include "support/test_util.h"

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

}  // namespace
