/*
 * Checks the engine's error log, the toolkit's trace log and the two lookups that turn DirectDraw
 * and Direct3D result codes into names. The error-log tests point the global OV_ErrorLogName at a
 * file in a temporary folder and set it back to null afterwards, because that global is shared by
 * every test in the run. The trace test changes into a temporary folder, since jlog writes
 * jix95.log in the working directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "engine/ov_dxnames.h"
#include "engine/ov_errorlog.h"
#include "engine/ov_results.h"
#include "jix95/jix95.h"
#include "platform/dxerrors.h"
#include "platform/logs.h"
#include "support/test_util.h"

namespace {

TEST(ErrorLog, WritesExactLines) {
  testutil::TempDir dir;
  const std::string log = dir.file("errors.log");
  OV_ErrorLogName = log.c_str();
  OV_LogResult(-8, "WOOD.PCX");
  OV_LogError("Start Path", nullptr);
  // The detail is written as it stands, so its % sequences come out literally rather than being
  // read as a format.
  OV_LogError("Loading", "A %s %n format-looking detail");
  // Code 0 has message text too, so a success still writes a line.
  OV_LogResult(0, "X");
  OV_LogResult(-13, "T.TAB");
  EXPECT_EQ(testutil::ReadText(log),
            "Texture is already loaded (WOOD.PCX)\n"
            "Start Path\n"
            "Loading (A %s %n format-looking detail)\n"
            "Generic Success message (X)\n"
            "Shadetable is already loaded (T.TAB)\n");
  OV_ErrorLogName = nullptr;
}

TEST(ErrorLog, CodesWithoutTextWriteNothing) {
  testutil::TempDir dir;
  const std::string log = dir.file("errors.log");
  OV_ErrorLogName = log.c_str();
  OV_LogResult(-14, "M");
  OV_LogResult(-15, "M");
  OV_LogResult(5, "M");
  EXPECT_FALSE(testutil::FileExists(log));
  OV_ErrorLogName = nullptr;
}

TEST(ErrorLog, NothingWithoutALogName) {
  testutil::TempDir dir;
  testutil::ScopedChdir in(dir.path());
  OV_ErrorLogName = nullptr;
  // With no log name, nothing at all appears in the working folder.
  OV_LogError("message", "detail");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(TraceLog, EachLineStartsWithTheTime) {
  testutil::TempDir dir;
  testutil::ScopedChdir in(dir.path());
  // A format that already ends in "\n" still gets a newline of its own, which is why the expected
  // text has a blank line after this entry.
  jlog("setmode %i %i\n", 640, 480);
  jlog("%s", "DD Device Found: %s %d  Hardware: 0");
  // A 5000-character line must come through whole, after its time stamp.
  const std::string longText(5000, 'x');
  jlog("%s", longText.c_str());
  const std::string text = testutil::ReadText(dir.file("jix95.log"));
  const std::regex expected(
      "[0-9]{2}:[0-9]{2}:[0-9]{2} setmode 640 480\n\n"
      "[0-9]{2}:[0-9]{2}:[0-9]{2} DD Device Found: %s %d  Hardware: 0\n"
      "[0-9]{2}:[0-9]{2}:[0-9]{2} x{5000}\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text.substr(0, 200);
}

TEST(ErrorNames, DirectDrawNames) {
  EXPECT_STREQ(jerrorname(DD_OK), "DD_OK");
  EXPECT_STREQ(jerrorname(DDERR_INVALIDRECT), "DDERR_INVALIDRECT");
  EXPECT_STREQ(jerrorname(DDERR_IMPLICITLYCREATED), "DDERR_IMPLICITLYCREATED");
  EXPECT_STREQ(jerrorname(1), "Unknown Error Code");
  // Direct3D codes are not in the toolkit's table.
  EXPECT_STREQ(jerrorname(D3DERR_TEXTURELOCKED), "Unknown Error Code");
}

TEST(ErrorNames, EngineNamesIncludeDirect3D) {
  EXPECT_STREQ(OV_DDErrorName(0), "DD_OK");
  EXPECT_STREQ(OV_DDErrorName(DDERR_SURFACELOST), "DDERR_SURFACELOST");
  EXPECT_STREQ(OV_DDErrorName(D3DERR_BADMAJORVERSION), "D3DERR_BADMAJORVERSION");
  EXPECT_STREQ(OV_DDErrorName(D3DERR_LIGHT_SET_FAILED), "D3DERR_LIGHT_SET_FAILED");
  EXPECT_STREQ(OV_DDErrorName(12345), "Unknown Error Code");
  EXPECT_EQ(PL_DIRECTDRAW_RESULT_COUNT + PL_DIRECT3D_RESULT_COUNT, 116);
}

TEST(ErrorNames, EveryValueIsDistinct) {
  std::set<HRESULT> values;
// Each use of the X-macro inserts one result value, so a set size of 116 equal to the two counts
// shows that no two names share a value.
#define COLLECT(name, value) values.insert(name);
  PL_DIRECTDRAW_RESULTS(COLLECT)
  PL_DIRECT3D_RESULTS(COLLECT)
#undef COLLECT
  EXPECT_EQ(values.size(), 116u);
}

}  // namespace
