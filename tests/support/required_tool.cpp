/*
 * Reads ORVANE_REQUIRE_TOOLS to decide whether an absent tool fails the test, and builds the
 * message that names it.
 */
#include "support/required_tool.h"

#include <cstdlib>
#include <cstring>

namespace testutil {

bool ToolsRequired() {
  const char* v = std::getenv("ORVANE_REQUIRE_TOOLS");
  // Unset, empty or "0" all mean tools are not required.
  return v && *v && std::strcmp(v, "0") != 0;
}

std::string MissingTool(const std::string& tool, const std::string& why) {
  return "missing tool: " + tool + " (" + why + ")";
}

bool HaveTool(bool present, const std::string& tool, const std::string& why) {
  if (!present && ToolsRequired()) ADD_FAILURE() << MissingTool(tool, why);
  return present;
}

}  // namespace testutil
