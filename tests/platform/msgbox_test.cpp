/*
 * Checks the headless MessageBoxA. It takes the next queued "answer" from the script when that
 * answer is a button of the box, and otherwise a fixed safe answer for each box type. Every box
 * writes two lines to stderr, the caption with its text and then the outcome, and adds an entry to
 * PL_MessageBoxLog.
 */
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
    const char* line;  // the one line that reports the answer
  } cases[] = {
      {MB_OK, "", IDOK, false, "-> OK (no scripted answer: safe answer taken)"},
      {MB_OKCANCEL, "", IDCANCEL, false, "-> Cancel (no scripted answer: safe answer taken)"},
      {MB_YESNO, "", IDNO, false, "-> No (no scripted answer: safe answer taken)"},
      {MB_YESNOCANCEL, "", IDCANCEL, false, "-> Cancel (no scripted answer: safe answer taken)"},
      {MB_RETRYCANCEL, "", IDCANCEL, false, "-> Cancel (no scripted answer: safe answer taken)"},
      {MB_ABORTRETRYIGNORE, "", IDABORT, false, "-> Abort (no scripted answer: safe answer taken)"},
      {MB_YESNO, "answer yes", IDYES, true, "-> Yes (scripted answer)"},
      {MB_YESNO | MB_ICONQUESTION, "answer no", IDNO, true, "-> No (scripted answer)"},
      {MB_OKCANCEL, "answer ok", IDOK, true, "-> OK (scripted answer)"},
      // Not a button of the box: refused, and said so in the one line.
      {MB_OK, "answer yes", IDOK, false,
       "-> OK (the scripted answer Yes is not a button of this box: safe answer taken)"},
      {MB_OKCANCEL, "answer yes", IDCANCEL, false,
       "-> Cancel (the scripted answer Yes is not a button of this box: safe answer taken)"},
      {MB_YESNO, "answer cancel", IDNO, false,
       "-> No (the scripted answer Cancel is not a button of this box: safe answer taken)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " script '" << c.script << "'");
    // Clears the script between cases so that no answer carries over.
    PL_ScriptClear();
    ASSERT_TRUE(PL_ScriptLoad(c.script));
    testing::internal::CaptureStderr();
    const int answer = MessageBoxA(nullptr, "Use Direct3D Hardware?", "Orvane Initialization", c.type);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(err, std::string("[message box] Orvane Initialization: Use Direct3D Hardware?\n[message box] ") +
                       c.line + "\n");
    EXPECT_EQ(PL_MessageBoxLog().back().scripted, c.scripted);
    EXPECT_EQ(PL_ScriptPendingAnswers(), 0);
  }
}

TEST(MessageBox, AnswersAreTakenInOrderAcrossBoxes) {
  // One line may queue several answers, and they are taken in order.
  ASSERT_TRUE(PL_ScriptLoad("answer yes no\nanswer ok"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "1", "c", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "2", "c", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "3", nullptr, MB_OK), IDOK);
  // The queue is empty, so the safe No is taken.
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, "c", MB_YESNO), IDNO);  // none left
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(PL_MessageBoxLog().size(), 4u);
  // A null caption is logged as "Error".
  EXPECT_EQ(PL_MessageBoxLog()[2].caption, "Error");
  // A null text is logged as an empty string.
  EXPECT_EQ(PL_MessageBoxLog()[3].text, "");
}

}  // namespace
