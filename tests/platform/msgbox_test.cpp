#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/win32.h"

namespace {

TEST(MessageBox, HeadlessTakesTheScriptedOrTheSafeAnswer) {
  ASSERT_STREQ(PL_BackendName(), "headless");
  struct Case {
    UINT type;
    const char* script;  // answers queued before the box
    int expected;
    bool scripted;
  } cases[] = {
      {MB_OK, "", IDOK, false},
      {MB_OKCANCEL, "", IDCANCEL, false},
      {MB_YESNO, "", IDNO, false},
      {MB_YESNOCANCEL, "", IDCANCEL, false},
      {MB_RETRYCANCEL, "", IDCANCEL, false},
      {MB_ABORTRETRYIGNORE, "", IDABORT, false},
      {MB_YESNO, "answer yes", IDYES, true},
      {MB_YESNO | MB_ICONQUESTION, "answer no", IDNO, true},
      {MB_OKCANCEL, "answer ok", IDOK, true},
      {MB_OK, "answer yes", IDOK, false},      // not a button of the box: refused
      {MB_YESNO, "answer cancel", IDNO, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " script '" << c.script << "'");
    PL_ScriptClear();
    ASSERT_TRUE(PL_ScriptLoad(c.script));
    testing::internal::CaptureStderr();
    const int answer = MessageBoxA(nullptr, "Use Direct3D Hardware?", "Orvane Initialization", c.type);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.expected);
    EXPECT_NE(err.find("Orvane Initialization: Use Direct3D Hardware?"), std::string::npos) << err;
    EXPECT_EQ(err.find("safe answer") != std::string::npos, !c.scripted) << err;
    EXPECT_EQ(PL_MessageBoxLog().back().scripted, c.scripted);
    EXPECT_EQ(PL_ScriptPendingAnswers(), 0);
  }
}

TEST(MessageBox, AnswersAreTakenInOrderAcrossBoxes) {
  ASSERT_TRUE(PL_ScriptLoad("answer yes no\nanswer ok"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "1", "c", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "2", "c", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "3", nullptr, MB_OK), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, "c", MB_YESNO), IDNO);  // none left
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(PL_MessageBoxLog().size(), 4u);
  EXPECT_EQ(PL_MessageBoxLog()[2].caption, "Error");
  EXPECT_EQ(PL_MessageBoxLog()[3].text, "");
}

}  // namespace
