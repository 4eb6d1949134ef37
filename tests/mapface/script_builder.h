// Input scripts for the editor, written as a person would act: move to a point, press,
// drag, release. The builder keeps the mouse position the program will see, so that moves
// can be given as screen points.
#pragma once

#include <algorithm>
#include <string>

namespace mapfacetest {

class Script {
 public:
  Script() { text_ = "mouse -2000 -2000 -\nwait 3\n"; }
  // Relative motion to (x, y) in one step, with the buttons given ("-", "L", "R").
  Script& moveTo(int x, int y, const char* buttons = "-") {
    step(x - x_, y - y_, buttons);
    x_ = x, y_ = y;
    return *this;
  }
  Script& press(const char* buttons = "L") { return step(0, 0, buttons); }
  Script& release() { return step(0, 0, "-"); }
  // Press and release at (x, y), then `settle` idle steps (a delay after the click may take
  // some of them).
  Script& click(int x, int y, const char* buttons = "L", int settle = 0) {
    moveTo(x, y).press(buttons).release();
    return wait(settle);
  }
  Script& wait(int n) {
    if (n > 0) text_ += "wait " + std::to_string(n) + "\n";
    return *this;
  }
  Script& line(const std::string& command) {
    text_ += command + "\n";
    return *this;
  }
  Script& screenshot(const std::string& file) { return line("screenshot " + file).wait(1); }
  // The program put the mouse somewhere itself, or confined it.
  Script& at(int x, int y) {
    x_ = x, y_ = y;
    return *this;
  }
  Script& confine(int x1, int y1, int x2, int y2) {
    x_ = std::clamp(x_, x1, x2), y_ = std::clamp(y_, y1, y2);
    return *this;
  }
  const std::string& text() const { return text_; }

 private:
  Script& step(int dx, int dy, const char* buttons) {
    text_ += "mouse " + std::to_string(dx) + " " + std::to_string(dy) + " " + buttons + "\n";
    return *this;
  }
  std::string text_;
  int x_ = 0, y_ = 0;
};

}  // namespace mapfacetest
