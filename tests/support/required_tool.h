// Checks that need a program or a device the machine may lack (netpbm, ImageMagick, Xvfb,
// OpenGL...). On a bare machine such a check is skipped; the test command installs every tool
// and sets ORVANE_REQUIRE_TOOLS, and there a missing tool fails the test and names the tool.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testutil {

bool ToolsRequired();
std::string MissingTool(const std::string& tool, const std::string& why);
// For a test that goes on without the tool (fewer cases): whether it is present, with a
// failure naming it when it is absent and required.
bool HaveTool(bool present, const std::string& tool, const std::string& why);

}  // namespace testutil

// Leaves the test (skipped, or failed when tools are required) unless `present`.
#define ORVANE_SKIP_WITHOUT_TOOL(present, tool, why)                          \
  do {                                                                        \
    if (present) break;                                                       \
    if (::testutil::ToolsRequired()) GTEST_FAIL() << ::testutil::MissingTool(tool, why); \
    GTEST_SKIP() << ::testutil::MissingTool(tool, why);                       \
  } while (0)
