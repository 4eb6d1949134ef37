#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/ov_shell.h"

namespace {

std::vector<std::string> Split(const char* text) {
  int32_t argc = -1;
  char** argv = OV_SplitCommandLine(text, &argc);
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i) out.push_back(argv[i]);
  return out;
}

std::string Words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " w" : "w") + std::to_string(i);
  return s;
}

TEST(SplitCommandLine, Table) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V expected;
  } cases[] = {
      {"", {}},
      {"    ", {}},
      {"prog a  b", {"prog", "a", "b"}},
      {"prog\ta b", {"prog\ta", "b"}},  // a tab is an ordinary character
      {"\"\"\"prog\" x", {"prog", "x"}},  // a run of leading quotes
      {"\"/opt/my tools/tintbox\" \"My Model.OVM\" -p", {"/opt/my tools/tintbox", "My Model.OVM", "-p"}},
      {"prog \"\" x", {"prog", "", "x"}},
      {"prog \"unclosed quote", {"prog", "unclosed quote"}},
      {"  lead trail  ", {"lead", "trail"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Split(c.text.c_str()), c.expected);
  }
  int32_t argc = 5;
  OV_SplitCommandLine(nullptr, &argc);
  EXPECT_EQ(argc, 0);
}

TEST(SplitCommandLine, FortyWordsGiveThirtyTwoTheLastTerminated) {
  const std::vector<std::string> args = Split(Words(40).c_str());
  ASSERT_EQ(args.size(), 32u);
  EXPECT_EQ(args[0], "w0");
  EXPECT_EQ(args[31], "w31");  // not "w31 w32 ... w39"
}

TEST(SplitCommandLine, ALongLineIsCutAndNoArgumentStartsPastTheLimit) {
  // 1100 characters: a 1021-character word, a blank, then words that lie past byte 1022.
  std::string text(1021, 'a');
  text += " b c";
  text += std::string(1100 - text.size(), 'z');
  const std::vector<std::string> args = Split(text.c_str());
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0].size(), 1021u);
  // A word that starts before the limit runs on to the end of the copy.
  std::string runs(1000, 'a');
  runs += " " + std::string(99, 'b');
  const std::vector<std::string> two = Split(runs.c_str());
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].size(), 1023u - 1001u);
}

}  // namespace
