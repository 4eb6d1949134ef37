// Where two screenshots of the same screen differ.
#pragma once

#include <string>

namespace testutil {

// Inclusive; x1 > x2 when nothing differs.
struct ScreenBox {
  int x1, y1, x2, y2;
  bool empty() const { return x1 > x2; }
};

// The smallest box holding every pixel of `region` in which the PNG screenshots a and b
// differ. Both must be readable and of one size (a failure is added otherwise, and the whole
// of a is returned).
ScreenBox DifferingBox(const std::string& a, const std::string& b, const ScreenBox& region = {0, 0, 9999, 9999});

}  // namespace testutil
