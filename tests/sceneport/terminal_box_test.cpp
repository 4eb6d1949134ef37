// The headless back end's message box on a terminal, which SCENEPORT's questions rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/terminal_box.h"
#include "platform/win32.h"

namespace {

int Answer(const std::string& typed, UINT type, std::string* shown = nullptr) {
  FILE* in = fmemopen(const_cast<char*>(typed.data()), typed.size(), "r");
  if (typed.empty()) in = std::fopen("/dev/null", "r");
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  const int id = PL_TerminalMessageBox(in, out, type);
  std::fclose(in);
  std::fclose(out);
  if (shown) *shown = buffer;
  std::free(buffer);
  return id;
}

TEST(TerminalBox, Answers) {
  struct Case {
    const char* typed;
    UINT type;
    int expected;
  } cases[] = {
      {"ok\n", MB_OKCANCEL, IDOK},
      {"  Cancel \r\n", MB_OKCANCEL, IDCANCEL},
      {"c\n", MB_OKCANCEL, IDCANCEL},
      {"\nmaybe\nO\n", MB_OKCANCEL, IDOK},  // Enter and unknown words ask again
      {"\n", MB_OKCANCEL, 0},                // then the input ends: no answer
      {"", MB_OKCANCEL, 0},
      {"\n", MB_OK, IDOK},
      {"n\n", MB_YESNO, IDNO},
      {"YES\n", MB_YESNO, IDYES},
      {"i\n", MB_ABORTRETRYIGNORE, IDIGNORE},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(c.typed, c.type), c.expected) << c.typed;
  std::string shown;
  Answer("ok\n", MB_YESNOCANCEL, &shown);
  EXPECT_EQ(shown.substr(0, 50), "[message box] answer Yes, No or Cancel: [message b");
}

}  // namespace
