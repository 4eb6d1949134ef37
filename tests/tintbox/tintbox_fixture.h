// TINTBOX started in the test's own process on a copy of the textured sample, as appmain
// starts it (software driver, headless), with a recorder of the texts drawn.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_util.h"

namespace tintboxtest {

// Copies the textured sample (model, textures, shade tables) into dir.
void CopySample(const std::string& dir);

struct Text {
  int x, y;
  std::string text;
  int page;
};

class Tintbox : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Started as for "Yes" to "Use Direct3D Hardware?".
  virtual bool Direct3D() const { return false; }
  // Changes the copied sample in dir_ before the program reads it.
  virtual void Prepare() {}

  // Texts drawn since the last Clear, and the first one drawn at (x, y).
  const std::vector<Text>& texts() const;
  std::string TextAt(int x, int y) const;
  void Clear();
  // Presses buttons at (x, y) for one test of the page's controls; returns what it returned.
  int Press(int x, int y, int buttons = 1);

  testutil::TempDir dir_;
};

// Where the GUI question box with these lines has its "Yes" (left) and "No" (right) buttons,
// as a script reaches them: the mouse is confined to the box, so a move to its top-left
// corner (mouse -4000 -4000) and then by these offsets lands on a button.
struct BoxClick {
  int dxYes, dxNo, dy;
};
BoxClick MessageBoxClick(const std::vector<std::string>& lines);

// Lines of an input script that reach screen positions without pressing anything.
class Script {
 public:
  Script& Move(int x, int y);
  Script& Click(int x, int y);  // a left click: press, release
  Script& Hold(int x, int y, const char* buttons, int steps);
  // Answers the GUI box with these lines: "Yes" or "No".
  Script& Answer(const std::vector<std::string>& lines, bool yes);
  Script& Line(const std::string& line);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace tintboxtest
