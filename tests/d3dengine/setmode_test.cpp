// Direct3D detection, set-mode, device set-up, texture formats and shutdown against a
// recording Direct3D.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "d3d_engine_fixture.h"
#include "support/recording_d3d.h"

namespace {

using d3dtest::Only;
using d3dtest::TraceLines;

// Returns the tail of the log from the first entry equal to first, or an empty vector when no
// entry matches. For example, {"a", "CreateDevice HAL", "b"} with first "CreateDevice HAL" gives
// {"CreateDevice HAL", "b"}.
std::vector<std::string> From(const std::vector<std::string>& log, const std::string& first) {
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i] == first) return {log.begin() + static_cast<long>(i), log.end()};
  return {};
}

TEST(Direct3DSetMode, StepsInOrderWithTheirTraces) {
  testutil::TempDir dir;
  testutil::ScopedChdir cd(dir.path());
  // The trace checks below read TraceLines, so tracing is switched on with flag 2 inside a scratch
  // working directory.
  OV_DebugFlags = 2;
  RecordingD3D rec;
  ASSERT_TRUE(d3dtest::StartD3D());
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);

  // Calls made before the HAL device is created are cut off, and the comparison after that point
  // is exact, so an extra, missing or reordered call fails the test. In the viewport line, 320 and
  // 240 are half of 640 and 480. The last two states appear only because the default recording
  // device offers bilinear filtering.
  EXPECT_EQ(From(rec.log, "CreateDevice HAL"),
            (std::vector<std::string>{
                "CreateDevice HAL", "GetCaps", "EnumTextureFormats", "CreateMaterial", "SetMaterial 0 0 0 0",
                "GetHandle material 1", "CreateViewport", "AddViewport", "SetViewport 0 0 640 480 320 240 1 1 0 0",
                "SetCurrentViewport", "SetBackground 1", "SetRenderState DITHERENABLE 1",
                "SetRenderState TEXTUREPERSPECTIVE 1", "SetRenderState CULLMODE NONE", "SetRenderState ZENABLE 1",
                "SetRenderState ZWRITEENABLE 1", "SetRenderState ZFUNC LESSEQUAL", "SetRenderState TEXTUREMAG LINEAR",
                "SetRenderState TEXTUREMIN LINEAR"}));
  // The default mode gives a 16-bit screen with two pages, and page 0 is current.
  EXPECT_EQ(OV_ScreenBits, 16);
  EXPECT_EQ(OV_ScreenPages, 2);
  EXPECT_EQ(OV_CurrentPage, 0);
  EXPECT_NE(OV_PrimarySurface, nullptr);
  EXPECT_NE(OV_BackBuffer, nullptr);
  EXPECT_EQ(OV_D3DBilinear, 1);
  EXPECT_EQ(OV_D3DAlphaBlend, 1);
  EXPECT_EQ(OV_D3DAlphaStippled, 0);

  const std::vector<std::string> traces = TraceLines();
  // The emulation device is traced as found, but it is not counted, so only the HAL device is
  // suitable.
  EXPECT_EQ(Only(traces, {"D3D Device Found: HAL", "D3D Device OK", "  Device Name: HAL", "  Device Is Hardware: 1",
                          "  Device uses Zbuffer: 1", "D3D Device Found: Emulation", "1 suitable device(s) found"}),
            (std::vector<std::string>{"D3D Device Found: HAL", "D3D Device OK", "  Device Name: HAL",
                                      "  Device Is Hardware: 1", "  Device uses Zbuffer: 1",
                                      "D3D Device Found: Emulation", "1 suitable device(s) found"}));
  // Depth 24 and the order RGB565, RGB555, P8 at indices 0, 1 and 2 come from the recording
  // device's default Z flags and texture formats.
  const std::vector<std::string> steps = {
      "Making primary surface", "Done Making primary surface", "Getting backbuffer", "Done Getting backbuffer",
      "Querying backbuffer", "Done Querying backbuffer", "CreateZBuffer", "ZBuffer Depth: 24", "Making 3D device",
      "Done Making 3D device", "Querying D3D device", "Done Querying D3D device", "Device Caps:", "FogTable: 0",
      "AlphaBlend: 1", "AlphaStippled: 0", "BilinearFilter: 1", "RAlphaStippled: 0", "EnumTextureFormat 0",
      "Finding the default texture formats", " Looking at 0", " Found RGB565 at 0", " Looking at 1",
      " Found RGB555 at 1", " Looking at 2", " Found P8 at 2"};
  EXPECT_EQ(Only(traces, steps), steps);
}

// SetMode returns -1 for a size the recording display does not list, and it does so before any
// device or surface is made.
TEST(Direct3DSetMode, MissingSizeChangesNothing) {
  RecordingD3D rec;
  ASSERT_TRUE(d3dtest::StartD3D());
  EXPECT_EQ(OVGFX_SetMode(1024, 768, 60), -1);
  EXPECT_EQ(rec.Count("CreateDevice"), 0);
  EXPECT_EQ(OV_PrimarySurface, nullptr);
}

TEST(Direct3DSetMode, DefaultStatesWithAndWithoutBilinear) {
  // Each pass builds its own RecordingD3D. The objects recorded by one pass are forgotten before
  // the next pass starts.
  for (bool linear : {true, false}) {
    RecordingD3D rec;
    // Taking the linear bit out of the filter caps leaves only nearest filtering. This should drop
    // both texture filter states and clear OV_D3DBilinear.
    if (!linear) rec.devices[0].hardware.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST;
    ASSERT_TRUE(d3dtest::Detect());
    ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
    std::vector<std::string> expected = {
        "SetRenderState DITHERENABLE 1", "SetRenderState TEXTUREPERSPECTIVE 1", "SetRenderState CULLMODE NONE",
        "SetRenderState ZENABLE 1",      "SetRenderState ZWRITEENABLE 1",        "SetRenderState ZFUNC LESSEQUAL"};
    if (linear) {
      expected.push_back("SetRenderState TEXTUREMAG LINEAR");
      expected.push_back("SetRenderState TEXTUREMIN LINEAR");
    }
    EXPECT_EQ(rec.Lines("SetRenderState"), expected) << "linear " << linear;
    EXPECT_EQ(OV_D3DBilinear, linear ? 1 : 0);
    d3dtest::ForgetRecordedObjects();
  }
}

// The 16-bit slot prefers RGB565 wherever it appears. Without RGB565 it takes the last RGB555
// match, and the alpha bit does not stop a match. P8 is tracked separately, and -1 means no format
// of that kind.
TEST(Direct3DSetMode, FormatChoice) {
  const DDSURFACEDESC rgb565 = RecordingD3D::Format(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0);
  const DDSURFACEDESC rgb555 = RecordingD3D::Format(DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0);
  const DDSURFACEDESC argb1555 = RecordingD3D::Format(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
  const DDSURFACEDESC p8 = RecordingD3D::Format(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0);
  const DDSURFACEDESC argb8888 = RecordingD3D::Format(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  struct Case {
    const char* what;
    std::vector<DDSURFACEDESC> formats;
    int format16, formatP8;
  };
  const Case cases[] = {
      {"RGB565 and RGB555", {rgb565, rgb555}, 0, -1},
      {"RGB555 before RGB565", {argb1555, p8, rgb565}, 2, 1},
      {"only RGB555", {argb8888, rgb555}, 1, -1},
      {"the last of two RGB555", {rgb555, argb1555}, 1, -1},
      {"only P8", {argb8888, p8}, -1, 1},
      {"none", {argb8888}, -1, -1},
  };
  for (const Case& c : cases) {
    RecordingD3D rec;
    rec.textureFormats = c.formats;
    ASSERT_TRUE(d3dtest::Detect());
    ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1) << c.what;
    EXPECT_EQ(OV_TextureFormatCount, static_cast<int32_t>(c.formats.size())) << c.what;
    EXPECT_EQ(OV_TextureFormat16, c.format16) << c.what;
    EXPECT_EQ(OV_TextureFormatP8, c.formatP8) << c.what;
    d3dtest::ForgetRecordedObjects();
  }
  // After the loop the table still holds the last case's formats. Entry 0 is ARGB8888, whose red
  // mask 0xFF0000 has 8 bits and no palette.
  EXPECT_EQ(OV_TextureFormats[0].redBits, 8);
  EXPECT_EQ(OV_TextureFormats[0].palettized, 0);
  EXPECT_EQ(OV_TextureFormats[0].indexBits, 0);
}

// Sixty formats are offered, but only the first 50 are kept. The RGB565 format at index 55 is
// never seen, so the last stored RGB555 format, 49, is chosen.
TEST(Direct3DSetMode, FiftyFormatsAreStored) {
  RecordingD3D rec;
  rec.textureFormats.assign(60, RecordingD3D::Format(DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0));
  rec.textureFormats[55] = RecordingD3D::Format(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_TRUE(d3dtest::StartD3D());
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  EXPECT_EQ(OV_TextureFormatCount, 50);
  EXPECT_EQ(OV_TextureFormat16, 49);  // the RGB565 format came after the 50th
}

TEST(Direct3DSetMode, ZBufferDepthFromTheDeviceFlags) {
  struct Case {
    DWORD flags;
    DWORD depth;
  };
  // The deepest flag wins: 16|24 gives 24, 16 gives 16, and 32|16 gives 32.
  for (const Case& c : {Case{DDBD_16 | DDBD_24, 24}, Case{DDBD_16, 16}, Case{DDBD_32 | DDBD_16, 32}}) {
    RecordingD3D rec;
    rec.devices[0].hardware.dwDeviceZBufferBitDepth = c.flags;
    ASSERT_TRUE(d3dtest::Detect());
    ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
    ASSERT_NE(OV_ZBuffer, nullptr);
    DDSURFACEDESC d;
    ASSERT_EQ(OV_GetSurfaceDesc(&d, OV_ZBuffer), DD_OK);
    EXPECT_EQ(d.dwZBufferBitDepth, c.depth);
    // The Z-buffer goes in video memory at the screen width.
    EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
    EXPECT_EQ(d.dwWidth, 640u);
    d3dtest::ForgetRecordedObjects();
  }
}

// A device that reports no Z depth is recorded with zBuffer 0. SetMode then makes no Z-buffer but
// still creates the HAL device once.
TEST(Direct3DSetMode, NoZBufferWhenTheDeviceHasNone) {
  RecordingD3D rec;
  rec.devices[0].hardware.dwDeviceZBufferBitDepth = 0;
  ASSERT_TRUE(d3dtest::StartD3D());
  EXPECT_EQ(OV_D3DDevices[0].zBuffer, 0);
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  EXPECT_EQ(OV_ZBuffer, nullptr);
  EXPECT_EQ(rec.Count("CreateDevice HAL"), 1);
  EXPECT_NE(OV_D3DDeviceInterface, nullptr);
}

// Before the second device is created, the material, viewport and both device interfaces from the
// first SetMode are released in this order.
TEST(Direct3DSetMode, ASecondSetModeReleasesTheFirstOnesObjects) {
  RecordingD3D rec;
  ASSERT_TRUE(d3dtest::StartD3D());
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  rec.log.clear();
  ASSERT_EQ(OVGFX_SetMode(800, 600, 60), 1);
  EXPECT_EQ(Only(rec.log, {"Release Material2", "Release Viewport2", "Release Device", "Release Device2",
                           "CreateDevice HAL"}),
            (std::vector<std::string>{"Release Material2", "Release Viewport2", "Release Device", "Release Device2",
                                      "CreateDevice HAL"}));
  // After page 1 is made active, jscreenwidth and the rebuilt Z-buffer both reflect the new
  // 800-pixel width.
  OVGFX_SetActivePage(1);
  EXPECT_EQ(jscreenwidth, 800);
  DDSURFACEDESC d;
  ASSERT_EQ(OV_GetSurfaceDesc(&d, OV_ZBuffer), DD_OK);
  EXPECT_EQ(d.dwWidth, 800u);
}

// Shutdown releases the background material, both device interfaces and then Direct3D. The
// viewport is not among the recorded releases here, unlike in a second SetMode.
TEST(Direct3DSetMode, ShutdownReleasesInOrder) {
  testutil::TempDir dir;
  testutil::ScopedChdir cd(dir.path());
  OV_DebugFlags = 2;
  RecordingD3D rec;
  ASSERT_TRUE(d3dtest::StartD3D());
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  rec.log.clear();
  OV_ShutdownD3D();
  EXPECT_EQ(rec.log, (std::vector<std::string>{"Release Material2", "Release Device", "Release Device2",
                                                "Release Direct3D2"}));
  EXPECT_EQ(OV_DirectDraw2, nullptr);
  EXPECT_EQ(OV_DirectDraw, nullptr);
  EXPECT_EQ(OV_ZBuffer, nullptr);
  EXPECT_EQ(OV_PrimarySurface, nullptr);
  // Shutdown also restores the display mode, so the platform no longer reports a mode as set.
  EXPECT_FALSE(PL_GetDisplayState().modeSet);
  const std::vector<std::string> lines = {
      "Shutting down D3D",   "Releasing Background Material", "Releasing D3D Device1", "Releasing D3D Device2",
      "Releasing Zbuffer",   "Releasing Primary surface",     "Releasing D3D",         "Restoring display mode",
      "Releasing DDraw",     "Done shutdown  D3D"};
  EXPECT_EQ(Only(TraceLines(), lines), lines);
}

// What the exit handler of the death test reports: the recorded calls from the shutdown on.
RecordingD3D* g_rec = nullptr;
// This runs inside the death-test child and writes to stderr, where the EXPECT_EXIT pattern can
// match it. It reports the log along with whether a Z-buffer and Direct3D still exist.
void ReportAtExit() {
  std::string out = "[";
  for (const std::string& l : g_rec->log) out += l + ";";
  out += "] zbuffer " + std::to_string(OV_ZBuffer != nullptr) + " direct3d " + std::to_string(OV_Direct3D != nullptr);
  std::fprintf(stderr, "%s\n", out.c_str());
}
void Shutdown() {
  // The log is cleared first so that only the shutdown's own calls are reported.
  g_rec->log.clear();
  OV_ShutdownD3D();
}

// Exit handlers run in reverse order of registration, so Shutdown runs before ReportAtExit. Exit
// codes 3 and 4 mark a failed start or a SetMode that returned instead of ending the program with
// code 1.
TEST(Direct3DSetModeDeathTest, ShutdownAfterAFailedDeviceCreationReleasesOnlyWhatExists) {
  testutil::TempDir dir;
  testutil::ScopedChdir cd(dir.path());
  OV_DebugFlags = 2;
  // After the failed CreateDevice, the only recorded release is Direct3D2, and both pointers end
  // up null.
  EXPECT_EXIT(
      {
        RecordingD3D rec;
        g_rec = &rec;
        rec.failures["CreateDevice"] = DDERR_GENERIC;
        if (!d3dtest::StartD3D()) std::exit(3);
        std::atexit(ReportAtExit);  // runs after the shutdown
        std::atexit(Shutdown);
        OVGFX_SetMode(640, 480, 60);
        std::exit(4);
      },
      testing::ExitedWithCode(1),
      "Direct3D Create Device Failed(.|\n)*\\[Release Direct3D2;\\] zbuffer 0 direct3d 0");
  // The traces written by the child are read here. "Done Making 3D device" must be absent, and the
  // failure's error code must be traced exactly once.
  const std::vector<std::string> traces = TraceLines();
  EXPECT_EQ(Only(traces, {"Making 3D device", "Done Making 3D device", "Releasing Zbuffer", "Releasing D3D",
                          "Done shutdown  D3D"}),
            (std::vector<std::string>{"Making 3D device", "Releasing Zbuffer", "Releasing D3D", "Done shutdown  D3D"}));
  EXPECT_EQ(Only(traces, {"Error: DDERR_GENERIC"}).size(), 1u);
}

// Each Z-buffer failure ends the program with code 1 and its own message.
TEST(Direct3DSetModeDeathTest, ZBufferFailuresHaveTheirOwnMessages) {
  EXPECT_EXIT(
      {
        RecordingD3D rec;
        rec.devices[0].hardware.dwDeviceZBufferBitDepth = DDBD_8;  // 8-bit Z is not made by this layer
        if (!d3dtest::StartD3D()) std::exit(3);
        OVGFX_SetMode(640, 480, 60);
        std::exit(4);
      },
      testing::ExitedWithCode(1), "CreateSurface for Z-buffer failed\\.");
  EXPECT_EXIT(
      {
        RecordingD3D rec;
        rec.devices[0].hardware.dwDeviceZBufferBitDepth = DDBD_1;
        if (!d3dtest::StartD3D()) std::exit(3);
        OVGFX_SetMode(640, 480, 60);
        std::exit(4);
      },
      testing::ExitedWithCode(1), "Unsupported Z-buffer depth requested by device\\.");
  EXPECT_EXIT(
      {
        RecordingD3D rec;
        if (!d3dtest::StartD3D()) std::exit(3);
        PL_SetVideoMemory(2 * 640 * 480 * 2);  // the pages fit, the Z-buffer does not
        OVGFX_SetMode(640, 480, 60);
        std::exit(4);
      },
      testing::ExitedWithCode(1), "not enough video memory to create the Z-buffer surface");
}

TEST(Direct3DSetModeDeathTest, AFailedViewportCallEndsTheProgram) {
  // Each viewport or background call that fails ends the program with a message naming that call.
  for (const char* call : {"CreateViewport", "AddViewport", "SetViewport", "SetCurrentViewport", "SetBackground"}) {
    EXPECT_EXIT(
        {
          RecordingD3D rec;
          rec.failures[call] = DDERR_GENERIC;
          if (!d3dtest::StartD3D()) std::exit(3);
          OVGFX_SetMode(640, 480, 60);
          std::exit(4);
        },
        testing::ExitedWithCode(1), std::string(call) + " Failed");
  }
}

// The emulation device is listed first, followed by six hardware copies with distinct names and
// GUIDs. HAL1 has no texture caps. Only five are kept, HAL0 to HAL4 in order, and the emulation
// device is skipped. HAL1 is still kept, but with perspective 0.
TEST(Direct3DDetection, RecordsRgbHardwareDevicesOnly) {
  RecordingD3D rec;
  const PlD3DDevice hal = rec.devices[0], emulation = rec.devices[1];
  rec.devices = {emulation};
  for (int i = 0; i < 6; ++i) {
    PlD3DDevice d = hal;
    d.name = "HAL" + std::to_string(i);
    d.guid.Data1 = 100u + static_cast<uint32_t>(i);
    if (i == 1) d.hardware.dpcTriCaps.dwTextureCaps = 0;
    rec.devices.push_back(d);
  }
  ASSERT_TRUE(d3dtest::StartD3D());
  EXPECT_EQ(OV_D3DDeviceCount, 5);
  EXPECT_STREQ(OV_D3DDevices[0].name, "HAL0");
  EXPECT_STREQ(OV_D3DDevices[4].name, "HAL4");
  EXPECT_EQ(OV_D3DDevices[0].perspective, 1);
  EXPECT_EQ(OV_D3DDevices[1].perspective, 0);
  EXPECT_EQ(OV_D3DDevices[2].guid.Data1, 102u);
  EXPECT_EQ(OV_D3DChosenDevice, 0);
  // Each kept device holds a byte-for-byte copy of its hardware caps.
  EXPECT_EQ(std::memcmp(OV_D3DDevices[3].caps, &hal.hardware, sizeof hal.hardware), 0);
  EXPECT_EQ(OV_DriverKind, 6);
}

// Only 16-bit modes of at least 640 x 480 are kept, so 640 x 400 and the 8-bit mode are dropped.
// The rest come out ordered by width, and each keeps its own refresh rate.
TEST(Direct3DDetection, SixteenBitModesOfAtLeast640x480) {
  PL_SetDisplayModes({{800, 600, 16, 60, false}, {640, 400, 16, 60, false}, {1024, 768, 16, 75, false},
                      {640, 480, 16, 60, false}, {640, 480, 8, 60, false}});
  RecordingD3D rec;
  ASSERT_TRUE(d3dtest::StartD3D());
  ASSERT_EQ(OV_DisplayModeCount(), 3);
  EXPECT_EQ(OV_DisplayModes[0].width, 640);
  EXPECT_EQ(OV_DisplayModes[0].bits, 16);
  EXPECT_EQ(OV_DisplayModes[1].width, 800);
  EXPECT_EQ(OV_DisplayModes[2].width, 1024);
  EXPECT_EQ(OV_DisplayModes[2].refresh, 75);
}

// With only emulation available, detection fails. No modes or devices are kept, and Direct3D is
// released exactly once.
TEST(Direct3DDetection, OnlyTheEmulationDeviceMeansNone) {
  RecordingD3D rec;
  rec.devices.erase(rec.devices.begin());
  EXPECT_FALSE(d3dtest::StartD3D());
  EXPECT_EQ(OV_DisplayModeCount(), 0);
  EXPECT_EQ(OV_D3DDeviceCount, 0);
  EXPECT_EQ(OV_Direct3D, nullptr);  // released: the software driver runs instead
  EXPECT_EQ(rec.Count("Release Direct3D2"), 1);
}

TEST(Direct3DDetectionDeathTest, AFailedDeviceEnumerationEndsTheProgram) {
  // A failed EnumDevices ends the program with code 1 during detection.
  EXPECT_EXIT(
      {
        RecordingD3D rec;
        rec.failures["EnumDevices"] = DDERR_GENERIC;
        d3dtest::StartD3D();
        std::exit(4);
      },
      testing::ExitedWithCode(1), "Enum Devices Failed");
}

}  // namespace
