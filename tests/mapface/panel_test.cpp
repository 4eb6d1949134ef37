// The panel's controls, one pass at a time: the editor started through WinMain on the
// headless back end and left at once with Escape; its screen, model and state stay, and
// each test puts the mouse on a control and runs one pass of the hit tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ddraw/ovhrdwre.h"
#include "engine/ov_material.h"
#include "engine/ov_texture.h"
#include "gui/gui.h"
#include "jix95/jix.h"
#include "platform/ddraw.h"
#include "engine/ov_entity.h"
#include "engine/ov_ovm_reader.h"
#include "platform/dinput.h"
#include "platform/headless.h"
#include "platform/win32.h"
#include "shell/ov_input.h"
#include "shell/ov_shell.h"
#include "support/test_util.h"
#include "textured_model.h"
#include "tools/mapface/mapface.h"

namespace {

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PL_SelectBackend("headless") || std::string(PL_BackendName()) == "headless");
    mapfacetest::WriteTexturedModel(dir_.path(), "BLOCKS.OVM");
    testutil::ScopedChdir cd(dir_.path());
    std::string error;
    ASSERT_TRUE(PL_ScriptLoad("answer no\nwait 3\nkey ESCAPE\n", &error)) << error;
    const std::string program = std::string(ORVANE_BIN_DIR) + "/mapface";
    const char* argv[] = {program.c_str(), "BLOCKS.OVM"};
    PL_SetCommandLine(2, argv);
    WinMain(nullptr, nullptr, GetCommandLineA(), 0);
    ASSERT_NE(editmodel, nullptr);
    OV_KeyState[DIK_ESCAPE] = 0;
  }
  // One pass with the mouse at (x, y) and the buttons held (1 left, 2 right).
  int32_t Pass(int x, int y, int buttons = 1) {
    OV_MouseX = static_cast<int16_t>(x);
    OV_MouseY = static_cast<int16_t>(y);
    OV_MouseButtons = static_cast<int16_t>(buttons);
    int32_t quit = 0;
    const int32_t acted = editpass(&quit);
    EXPECT_EQ(quit, 0);
    OV_MouseButtons = 0;
    return acted;
  }
  int32_t Minus(int rowY, int buttons = 1) { return Pass(470, rowY, buttons); }
  int32_t Plus(int rowY, int buttons = 1) { return Pass(582, rowY, buttons); }
  static constexpr int kSegment = 46, kFace = 68, kVertex = 92, kMaterial = 114, kShade = 136;

  testutil::TempDir dir_;
};

TEST_F(Panel, StartsOnTheFirstFaceWithItsMappingClamped) {
  EXPECT_EQ(cursegment, 0);
  EXPECT_EQ(curface, 0);
  EXPECT_EQ(faceptr, &editmodel->segments[0].faces[0]);
  EXPECT_EQ(curmaterial, 0);
  EXPECT_EQ(editshade[0], 0.5f);
  EXPECT_EQ(editu[1], 1.0f);
  EXPECT_EQ(mousemode, 0);
}

// The display palette: the GUI's six colours, then the palette the model's textures brought.
TEST_F(Panel, PaletteKeepsTheGuiColoursAndTakesTheTextures) {
  uint8_t shown[768];
  jgetpalette(0, 255, shown);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(shown[i], gui_palette[i]) << i;
  for (int i = 18; i < 768; ++i) EXPECT_EQ(shown[i], OV_Palette[i]) << i;
  EXPECT_NE(std::memcmp(OV_Palette + 18, gui_palette + 18, 750), 0);
}

TEST_F(Panel, SegmentRowSkipsFacelessSegmentsAndKeepsTheFaceInRange) {
  // "-" at segment 0 changes nothing, and the rows below are still tested in that pass.
  EXPECT_EQ(Minus(kSegment), 0);
  EXPECT_EQ(cursegment, 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Plus(kFace, 2), 1);
  EXPECT_EQ(curface, 10);
  // Segment 1 has no faces: "+" goes on to the roof, whose last face is 3.
  EXPECT_EQ(Plus(kSegment), 1);
  EXPECT_EQ(cursegment, 2);
  EXPECT_EQ(curface, 3);
  EXPECT_EQ(faceptr, &editmodel->segments[2].faces[3]);
  EXPECT_EQ(curmaterial, 1) << "the roof's material is read";
  EXPECT_EQ(Plus(kSegment), 1);
  EXPECT_EQ(cursegment, 3);
  EXPECT_EQ(curface, 1);
  EXPECT_EQ(Plus(kSegment), 0) << "the last segment";
  EXPECT_EQ(Plus(kFace), 0) << "the last face";
  // Back to a segment with more faces: the face number stays.
  EXPECT_EQ(Minus(kSegment), 1);
  EXPECT_EQ(cursegment, 2);
  EXPECT_EQ(curface, 1);
  EXPECT_EQ(Minus(kSegment), 1);
  EXPECT_EQ(cursegment, 0);
  EXPECT_EQ(curface, 1);
  EXPECT_EQ(Minus(kFace), 1);
  EXPECT_EQ(Minus(kFace), 0);
  EXPECT_EQ(curface, 0);
  // A face number equal to the next segment's face count is one past its faces.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Plus(kFace, 2), 1);
  EXPECT_EQ(Plus(kSegment), 1);
  EXPECT_EQ(cursegment, 2);
  EXPECT_EQ(curface, 3);
  EXPECT_EQ(faceptr, &editmodel->segments[2].faces[3]);
  EXPECT_EQ(Minus(kFace), 1);
  EXPECT_EQ(Plus(kSegment), 1);
  EXPECT_EQ(cursegment, 3);
  EXPECT_EQ(curface, 1);
  EXPECT_EQ(faceptr, &editmodel->segments[3].faces[1]);
}

TEST_F(Panel, MaterialWrapsBothWaysAndTheBackMaterialFollows) {
  ASSERT_EQ(OV_ModelMaterialCount, 2);
  EXPECT_EQ(Minus(kMaterial), 1);
  EXPECT_EQ(curmaterial, 1);
  EXPECT_EQ(faceptr->material, 1);
  EXPECT_EQ(faceptr->backMaterial, 1);
  EXPECT_EQ(texwidth, 128.0f);
  EXPECT_EQ(faceptr->u[1].fixed(), 128 << 16) << "the texture's right edge in the new size";
  EXPECT_EQ(Plus(kMaterial), 1);
  EXPECT_EQ(curmaterial, 0);
  EXPECT_EQ(faceptr->backMaterial, 0);
  EXPECT_EQ(faceptr->u[1].fixed(), 64 << 16);
}

TEST_F(Panel, ModelWithoutMaterialsLeavesTheMaterialRowIdle) {
  for (int32_t i = 0; i < OV_MaxMaterials; ++i) OV_Materials[i].name[0] = 0;  // a table that holds none
  EXPECT_EQ(Plus(kMaterial), 0);
  EXPECT_EQ(Minus(kMaterial), 0);
  EXPECT_EQ(curmaterial, 0);
}

TEST_F(Panel, ShadeStepsAreClampedToTheRange) {
  // 32 shades: 0.995 is not a stored level, so the editor value is set directly.
  editshade[0] = 0.995f;
  EXPECT_EQ(Plus(kShade), 1);
  EXPECT_EQ(editshade[0], 1.0f);
  EXPECT_EQ(faceptr->shade[0].fixed(), 32 << 16);
  EXPECT_EQ(Plus(kShade), 0) << "already at 1";
  editshade[0] = 0.004f;
  EXPECT_EQ(Minus(kShade), 1);
  EXPECT_EQ(editshade[0], 0.0f);
  EXPECT_EQ(faceptr->shade[0].fixed(), 0);
  EXPECT_EQ(Minus(kShade), 0);
  // Only the selected corner's shade moves.
  EXPECT_EQ(faceptr->shade[1].fixed(), 16 << 16);
}

TEST_F(Panel, VertexRowAndRightClickInThePreviewCycleTheCorner) {
  EXPECT_EQ(Minus(kVertex), 1);
  EXPECT_EQ(curvertex, 2);
  EXPECT_EQ(Plus(kVertex), 1);
  EXPECT_EQ(curvertex, 0);
  const int expected[] = {1, 2, 0, 1};
  for (int e : expected) {
    EXPECT_EQ(Pass(500, 250, 2), 1);
    EXPECT_EQ(curvertex, e);
  }
}

TEST_F(Panel, SpaceAndZSwitchTheMouseModeFromAnywhere) {
  OV_KeyState[DIK_Z] = 0x80;
  EXPECT_EQ(Pass(630, 470, 0), 1);
  EXPECT_EQ(mousemode, 1);
  EXPECT_EQ(Pass(630, 470, 0), 0) << "the active mode's key does nothing";
  OV_KeyState[DIK_Z] = 0;
  OV_KeyState[DIK_SPACE] = 0x80;
  EXPECT_EQ(Pass(630, 470, 0), 1);
  EXPECT_EQ(mousemode, 0);
  OV_KeyState[DIK_SPACE] = 0;
  EXPECT_EQ(Pass(520, 388), 1);  // "Camera"
  EXPECT_EQ(mousemode, 1);
  EXPECT_EQ(Pass(520, 368), 1);  // "Rot Object"
  EXPECT_EQ(mousemode, 0);
  EXPECT_EQ(Pass(630, 470, 0), 0) << "nothing under the mouse: an idle pass";
}

// Pixels of colour index `colour` inside the 3D view on the displayed page.
int ViewPixels(uint8_t colour) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  if (OV_PrimarySurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return -1;
  int n = 0;
  for (int y = 0; y <= 355; ++y)
    for (int x = 0; x <= 409; ++x) n += static_cast<const uint8_t*>(d.lpSurface)[y * d.lPitch + x] == colour;
  OV_PrimarySurface->Unlock(nullptr);
  return n;
}

// The outline is drawn from this frame's transformed corners only: once the current face's
// segment is culled (the camera moved past the model), no outline is left from before.
TEST_F(Panel, OutlineOnlyForAFaceTransformedThisFrame) {
  const uint8_t white = static_cast<uint8_t>(gui_color_highlight);
  drawview();
  EXPECT_GT(ViewPixels(white), 100) << "the first face's outline";
  camdistance = 100.0f;  // the whole model behind the camera
  drawview();
  EXPECT_EQ(segmentptr->flags & OV_SEG_VISIBLE, 0u);
  EXPECT_EQ(ViewPixels(white), 0);
}

TEST_F(Panel, RestoredScreenShowsRotObjectAgain) {
  OV_KeyState[DIK_Z] = 0x80;
  Pass(630, 470, 0);
  OV_KeyState[DIK_Z] = 0;
  ASSERT_EQ(mousemode, 1);
  OV_SurfacesLost = 1;
  restorescreen();
  EXPECT_EQ(OV_SurfacesLost, 0);
  EXPECT_EQ(mousemode, 0);
}

// A fresh input script; the end of the one before asked the window to close.
void NewScript(const char* text) {
  PL_ScriptClear();
  OV_QuitRequested = 0;
  ASSERT_TRUE(PL_ScriptLoad(text));
}

// The window, mouse and keyboard that WinMain's end took away, made again so that passes
// poll the input script; the GUI tick running again.
void PollAgain() {
  OV_MainWindow = CreateWindowExA(WS_EX_TOPMOST, "OVClass", "Orvane 2.5", WS_POPUP, 0, 0, 320, 40, nullptr, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(OV_MainWindow, nullptr);
  ASSERT_EQ(OV_InitMouse(), 1);
  ShowWindow(OV_MainWindow, SW_SHOWNORMAL);
  SetFocus(OV_MainWindow);
  OV_AppActive = 1;
  OV_AcquireMouse();
  ASSERT_EQ(OV_InitKeyboard(), 1);
  GUI_StartTimer();
  // A poll reads the script (else a drag would wait for a release forever).
  NewScript("mouse 0 0 L\nmouse 0 0 -\n");
  OV_ProcessMessages();
  ASSERT_EQ(OV_MouseButtons, 1);
  OV_ProcessMessages();
  ASSERT_EQ(OV_MouseButtons, 0);
}

// A button held still in the 3D view or on the preview: the polls after the first find
// nothing new to draw, draw no frame and wait for the timer's next tick, where a loop at full
// speed would draw a frame on every poll. (Processor use over a hold: mapface_bench.)
TEST_F(Panel, AButtonHeldStillDrawsNothingAndWaits) {
  PollAgain();
  constexpr int kPolls = 70;
  struct Hold {
    const char* what;
    int x, y, buttons, mode;
  } holds[] = {
      {"turning, left button", 100, 100, 1, 0}, {"turning, right button", 100, 100, 2, 0},
      {"camera, left button", 100, 100, 1, 1},  {"camera, right button", 100, 100, 2, 1},
      {"preview drag", 500, 250, 1, 0},
  };
  for (const Hold& h : holds) {
    SCOPED_TRACE(h.what);
    mousemode = h.mode;
    rotstep[0] = rotstep[1] = rotstep[2] = 0.0f;
    const std::string script =
        std::string("mouse 0 0 ") + (h.buttons == 1 ? "L" : "R") + "\nwait " + std::to_string(kPolls) + "\n";
    NewScript(script.c_str());
    const uint32_t frames = OV_FrameStamp;
    const int32_t ticks = gui_ticks;
    EXPECT_EQ(Pass(h.x, h.y, h.buttons), 1);
    EXPECT_EQ(PL_ScriptPendingSteps(), 0) << "the drag took every poll of the hold";
    EXPECT_LE(OV_FrameStamp - frames, 1u) << "frames of the 3D view drawn";
    // A wait ends at the timer's next batch of ticks, or at once for a batch that came during
    // the poll before: at least one tick for every two polls.
    EXPECT_GE(gui_ticks - ticks, kPolls / 2) << "ticks passed while the button was held";
  }
}

// The edit loop with a button held where nothing changes (on the panel's empty part, on a
// "+" at its limit) waits for a tick on every pass.
TEST_F(Panel, HeldButtonsWaitForATickBetweenPasses) {
  PollAgain();
  constexpr int kPolls = 40;
  struct Hold {
    const char* what;
    int x, y;
    float shade;
  } holds[] = {
      {"nothing under the mouse", 620, 46, 0.5f},
      {"shade + at its limit", 582, 136, 1.0f},
  };
  for (const Hold& h : holds) {
    SCOPED_TRACE(h.what);
    editshade[curvertex] = h.shade;
    storeshade();
    const std::string script = "mouse -2000 -2000 -\nmouse " + std::to_string(h.x) + " " + std::to_string(h.y) +
                               " L\nwait " + std::to_string(kPolls - 1) + "\nmouse 0 0 -\nkey ESCAPE\n";
    NewScript(script.c_str());
    OV_KeyState[DIK_ESCAPE] = 0;
    const uint32_t frames = OV_FrameStamp;
    const int32_t ticks = gui_ticks;
    editloop();
    EXPECT_EQ(PL_ScriptPendingSteps(), 0);
    EXPECT_EQ(OV_FrameStamp - frames, 1u) << "frames of the 3D view drawn, the loop's first included";
    EXPECT_GE(gui_ticks - ticks, kPolls / 2) << "ticks passed while the button was held";
  }
}

// The shade row steps once on the press: a click is one step, however long the hand keeps
// the button down within the delay, and a click whose press and release came within one poll
// is one too. Held past the delay, the row repeats on every pass, each step drawing its
// frame. (The polls a delay takes follow the real timer: the bounds leave room for a slow
// machine.)
TEST_F(Panel, ShadeStepsOnceAClickAndRepeatsWhileHeld) {
  PollAgain();
  struct Case {
    const char* what;
    std::string input;  // with the mouse on the shade's "+"
    int least, most;    // steps
  } cases[] = {
      {"a click", "mouse 0 0 L\nmouse 0 0 -\n", 1, 1},
      {"a click held for four polls", "mouse 0 0 L\nwait 3\nmouse 0 0 -\n", 1, 1},
      {"a tap within one poll", "click L\n", 1, 1},
      {"a tap with the right button", "click R\n", 1, 1},
      {"three clicks", "mouse 0 0 L\nmouse 0 0 -\nmouse 0 0 L\nmouse 0 0 -\nclick L\n", 3, 3},
      {"held for 40 polls", "mouse 0 0 L\nwait 39\nmouse 0 0 -\n", 10, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editshade[curvertex] = 0.0f;
    storeshade();
    NewScript(("mouse -2000 -2000 -\nmouse 582 136 -\n" + c.input + "wait 2\nkey ESCAPE\n").c_str());
    OV_KeyState[DIK_ESCAPE] = 0;
    const uint32_t frames = OV_FrameStamp;
    editloop();
    EXPECT_EQ(PL_ScriptPendingSteps(), 0);
    const int steps = static_cast<int>(std::lround(editshade[curvertex] / 0.01f));
    EXPECT_GE(steps, c.least);
    EXPECT_LE(steps, c.most);
    EXPECT_EQ(OV_FrameStamp - frames, 1u + steps) << "a frame of the 3D view a step, the loop's first included";
  }
}

// After a right drag that ended with a z step, a left drag held still keeps turning the model
// about z on every poll, waiting for a tick between the polls.
TEST_F(Panel, LeftDragHeldStillKeepsTurningByTheLastZStep) {
  PollAgain();
  mousemode = 0;
  NewScript("mouse -8 0 R\nmouse 0 0 -\n");
  Pass(100, 100, 2);
  ASSERT_EQ(rotstep[2], 8.0f);
  const float z = viewentity->angles[2];
  NewScript("mouse 0 0 L\nwait 9\n");
  Pass(100, 100, 1);
  // Ten polls with the button down and the one that finds it released.
  EXPECT_EQ(viewentity->angles[2], z + 11 * 8.0f);
  EXPECT_EQ(rotstep[0], 0.0f);
  EXPECT_EQ(rotstep[1], 0.0f);
}

}  // namespace
