// Golden images of RGB screens (screenshots of either driver's page).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

// Compares width x height RGB triples with the golden PNG `golden`. When they differ (or the
// golden cannot be read) the image is written beside it as <name>.actual.png and the failure
// names both. With ORVANE_UPDATE_GOLDEN set the image becomes the new golden and *updated is
// set, for the caller to skip.
::testing::AssertionResult MatchesGoldenRgb(const std::string& golden, int width, int height,
                                            const std::vector<uint8_t>& rgb, bool* updated);

}  // namespace testutil
