// The editors' start: the usage, the name limit, the banner and the start question.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/ov_state.h"
#include "gui/gui_start.h"
#include "platform/headless.h"

namespace {

using testing::HasSubstr;

// No argument gives the usage box whatever the limit; with a name, a length that reaches the limit
// is refused, so 14 bytes against 14 and 5 against 5 both fail while 5 against 6 passes below.
// Each case must exit with code 1 and print the box line.
TEST(EditorStartDeathTest, UsageAndNameLimitEndTheProgram) {
  // Writable arrays, because argv takes char* rather than const char*.
  static char program[] = "/bin/MAPFACE", shortName[] = "A.OVM", longName[] = "ABCDEFGHIJ.OVM";
  char* none[] = {program, nullptr};
  char* named[] = {program, shortName, nullptr};
  char* tooLong[] = {program, longName, nullptr};
  const struct {
    const char* editor;
    int argc;
    char** argv;
    size_t limit;
    std::string box;
  } cases[] = {
      {"TINTBOX", 1, none, 0, "[message box] TINTBOX: TINTBOX Utility    version 2.5\n\nUsage: \nTINTBOX filename.OVM\n"},
      {"MAPFACE", 1, none, 80, "[message box] MAPFACE: MAPFACE Utility    version 2.5\n\nUsage: \nMAPFACE filename.OVM\n"},
      {"MAPFACE", 2, tooLong, 14, "[message box] MAPFACE: The file name is too long."},
      {"MAPFACE", 2, named, 5, "[message box] MAPFACE: The file name is too long."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    EXPECT_EXIT(GUI_StartEditor(c.editor, c.argc, c.argv, c.limit), testing::ExitedWithCode(1), HasSubstr(c.box));
  }
}

TEST(EditorStart, TheBannerThenTheAnswerSetsTheDriverMode) {
  static char program[] = "/bin/TINTBOX", name[] = "A.OVM";
  char* argv[] = {program, name, nullptr};
  const struct {
    const char* answer;
    int32_t mode;
    uint8_t hardware;
  } cases[] = {{"answer yes\n", OV_DRIVER_D3D, 1}, {"answer no\n", OV_DRIVER_DDRAW2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_TRUE(PL_ScriptLoad(c.answer));
    // Both fields start at values neither answer gives, so the expectations below show that the
    // answer wrote them.
    OV_RendererMode = OV_DRIVER_PROBE;
    OV_HardwareMode = 7;
    testing::internal::CaptureStdout();
    GUI_StartEditor("TINTBOX", 2, argv, 6);  // a name of five bytes fits six
    // Only the banner reaches stdout; the question is answered from the script.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TINTBOX Utility    version 2.5\n");
    EXPECT_EQ(OV_RendererMode, c.mode);
    EXPECT_EQ(OV_HardwareMode, c.hardware);
    // The one start question consumes the whole answer script.
    EXPECT_EQ(PL_ScriptPendingAnswers(), 0);
  }
}

}  // namespace
