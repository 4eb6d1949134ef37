/*
 * Builds LightWave scene text and LWOB object files in a temporary working folder, runs the
 * converter on them and checks the global model it fills. Every conversion follows the order
 * Convert uses: scanscene counts the objects, AllocateCombinedAgain frees the previous combined
 * model and allocates a new one, and loadscene reads keys, hierarchy, pivots and the camera into
 * it. The globals scalefactor and useovm must be set before these calls. Faulty input is checked
 * with death tests that expect exit code 1 and match the printed message as a regular expression.
 * Rotation keys are compared with quaternions worked out in double, and the streamed model file
 * with one built whole in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_writer.h"
#include "lwo/lwob.h"
#include "support/test_util.h"
#include "tools/sceneport/sceneport.h"
#include "whole_model.h"

namespace {

// An object block: its line, the motion block with the keys (two lines each), properties.
std::string Object(const std::string& line, const std::vector<std::string>& keys, const std::string& props = "") {
  // Each key takes two strings, its position-rotation-scale line and its frame line, so the count
  // written is half their number: four strings give "2", and an empty vector gives "0".
  std::string s = line + "\nShowObject 6 7\nObjectMotion (unnamed)\n  9\n  " + std::to_string(keys.size() / 2) + "\n";
  for (const auto& k : keys) s += "  " + k + "\n";
  // Properties follow the keys; ShadowOptions and a blank line close the block, so the next
  // object's line comes straight after it.
  return s + props + "ShadowOptions 7\n\n";
}
// By default the null has one key on frame 0, at the origin with unit scale.
std::string Null(const std::string& name, const std::vector<std::string>& keys = {"0 0 0 0 0 0 1 1 1", "0 0 0 0 0"},
                 const std::string& props = "") {
  return Object("AddNullObject " + name, keys, props);
}
std::string Camera(const std::vector<std::string>& keys, const std::string& props) {
  // The same motion layout as an object's, with no object line before it and no ShadowOptions
  // after the properties.
  std::string s = "ShowCamera 1 2\nCameraMotion (unnamed)\n  9\n  " + std::to_string(keys.size() / 2) + "\n";
  for (const auto& k : keys) s += "  " + k + "\n";
  return s + props;
}
const std::string kLwsc = "LWSC\n1\n";  // the two lines every scene starts with
const std::string kHead = kLwsc + "\nFirstFrame 1\nLastFrame 60\nFrameStep 1\n\n";

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A carriage return goes before every line feed; the texts here hold no carriage returns of
    // their own.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The camera of the latest conversion.
const OV_Camera* LastCamera() {
  // Walks to the tail of the list, taking the latest conversion's camera to be the last one added;
  // returns null when the list is empty.
  const OV_Camera* c = OV_CameraList;
  while (c && c->next) c = c->next;
  return c;
}

class Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 512 material slots are allocated before any conversion, and the test stops if the call
    // returns nonzero.
    ASSERT_EQ(OV_AllocMaterials(512), 0);
    // scalefactor and useovm are process globals that some tests change, so each test starts again
    // at scale 1 with LWO objects.
    scalefactor = 1.0f;
    useovm = 0;
  }
  OV_Model* Convert(const std::string& text, float scale = 1.0f) {
    // Every call overwrites the same scene.lws in the temporary folder, so one test can convert
    // several texts in turn.
    testutil::WriteText("scene.lws", text);
    // The scale is set before scanscene, so it is in place while the scene is read.
    scalefactor = scale;
    scanscene("scene.lws");
    AllocateCombinedAgain("scene.lws");
    loadscene("scene.lws");
    // The pointer is the global combined, which the next Convert frees and replaces.
    return combined;
  }
  const OV_Segment& Seg(int i) const { return combined->segments[i]; }

  // dir_ is declared before cd_, so the folder exists before the change into it, and cd_ is
  // destroyed before dir_.
  testutil::TempDir dir_;
  testutil::ScopedChdir cd_{dir_.path()};
};

// ---- Texts, keys and objects ----

TEST_F(Scene, LfAndCrlfConvertAlike) {
  // One four-point polygon on surface 1, which the test below expects as two faces.
  testutil::WriteFile("box.lwo", lwob::File()
                                     .Chunk("PNTS", lwob::Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}))
                                     .Chunk("SRFS", lwob::Names({"Paint"}))
                                     .Chunk("POLS", lwob::Polygons({{1, {0, 1, 2, 3}}}))
                                     .Build());
  // The box's second key is at frame 30, with a nonzero second value and tension, continuity and
  // bias of 0.5, -0.5 and 0.25. Helper is parented to object 1 and the camera targets object 2,
  // both counted from 1.
  const std::string text = kHead +
                           Object("LoadObject box.lwo", {"1 2 3 10 20 30 1 2 3", "0 0 0 0 0", "4 5 6 0 0 0 1 1 1", "30 1 0.5 -0.5 0.25"},
                                  "EndBehavior 2\nPivotPoint 1 1 1\n") +
                           Null("Helper", {"0 0 0 0 0 0 1 1 1", "0 0 0 0 0"}, "ParentObject 1\n") +
                           Camera({"7 8 9 0 0 0 1 1 1", "0 0 0 0 0"}, "EndBehavior 2\nTargetObject 2\n");
  // The LF and CRLF texts must give identical results under the same expectations.
  for (const std::string& t : {text, Crlf(text)}) {
    SCOPED_TRACE(t == text ? "LF" : "CRLF");
    OV_Model* m = Convert(t);
    ASSERT_EQ(m->segmentCount, 2);
    EXPECT_STREQ(m->name, "scene.lws");
    EXPECT_STREQ(Seg(0).name, "box.lwo");
    EXPECT_STREQ(Seg(1).name, "Helper");
    EXPECT_EQ(Seg(0).faceCount, 2);
    EXPECT_EQ(Seg(1).vertexCount, 1);
    EXPECT_EQ(Seg(1).faceCount, 0);
    ASSERT_EQ(Seg(0).positionKeyCount, 2);
    EXPECT_EQ(Seg(0).rotationKeyCount, 2);
    EXPECT_EQ(Seg(0).scaleKeyCount, 2);
    // The second key's first line starts "4 5 6", so its z position is 6.
    EXPECT_FLOAT_EQ(Seg(0).positionKeys[1].value[2], 6.0f);
    // The first key's line ends in the scale "1 2 3", so its y scale is 2.
    EXPECT_FLOAT_EQ(Seg(0).scaleKeys[0].value[1], 2.0f);
    const OV_KeyHeader& h = Seg(0).rotationKeys[1].header;
    EXPECT_EQ(h.frame, 30);
    // The spline line "30 1 0.5 -0.5 0.25" has a nonzero second value, which sets 0x80; the first
    // key's "0 0 0 0 0" leaves the flags at 0.
    EXPECT_EQ(h.flags, 0x80);
    EXPECT_FLOAT_EQ(h.tension, 0.5f);
    EXPECT_FLOAT_EQ(h.continuity, -0.5f);
    EXPECT_FLOAT_EQ(h.bias, 0.25f);
    EXPECT_EQ(Seg(0).positionKeys[0].header.flags, 0);
    // Expected for the box, which has EndBehavior 2 and a pivot.
    EXPECT_EQ(Seg(0).flags, 0x200u);
    EXPECT_EQ(Seg(1).parent, &Seg(0));
    const OV_Camera* c = LastCamera();
    EXPECT_EQ(c->keyCount, 1);
    EXPECT_FLOAT_EQ(c->keys[0].position[1], 8.0f);
    // In CameraKeysScaled the camera has no EndBehavior and its flags are 0x5; here EndBehavior 2
    // adds 0x8.
    EXPECT_EQ(c->flags, 0x5 | 0x8);
    // TargetObject 2 counts from 1 and the index counts from 0: both name Helper, segment 1.
    EXPECT_EQ(c->targetIndex, 1);
  }
}

TEST_F(Scene, HierarchyInSceneOrder) {
  // A and B take object 1 (Root) as their parent, C takes object 3 (B), and Alone has none.
  Convert(kHead + Null("Root") + Null("A", {"0 0 0 0 0 0 1 1 1", "0 0 0 0 0"}, "ParentObject 1\n") +
          Null("B", {"0 0 0 0 0 0 1 1 1", "0 0 0 0 0"}, "ParentObject 1\n") +
          Null("C", {"0 0 0 0 0 0 1 1 1", "0 0 0 0 0"}, "ParentObject 3\n") + Null("Alone"));
  ASSERT_EQ(combined->segmentCount, 5);
  // Children are linked in scene order: Root's first child is A, A's next sibling is B, and B, the
  // last child, has no sibling.
  EXPECT_EQ(Seg(0).firstChild, &Seg(1));
  EXPECT_EQ(Seg(1).nextSibling, &Seg(2));
  EXPECT_EQ(Seg(2).nextSibling, nullptr);
  EXPECT_EQ(Seg(2).firstChild, &Seg(3));
  EXPECT_EQ(Seg(3).parent, &Seg(2));
  EXPECT_EQ(Seg(3).parentIndex, 2);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Seg(i).index, i);
    // Bit 0x2 is set on exactly the segments that have a parent (A, B and C) and is clear on Root
    // and Alone.
    EXPECT_EQ(Seg(i).flags & 0x2u, (i >= 1 && i <= 3) ? 0x2u : 0u) << i;
  }
  EXPECT_EQ(Seg(0).parent, nullptr);
  EXPECT_EQ(Seg(4).firstChild, nullptr);
}

TEST_F(Scene, PivotAndPositionsScaled) {
  // Scale 2 applies to positions and the pivot: the pivot (1,2,3) becomes (2,4,6), the first key's
  // x of 10 becomes 20, and the second key's z of 3 becomes 6.
  Convert(kHead + Null("P", {"10 0 0 0 0 0 1 1 1", "0 0 0 0 0", "1 2 3 0 0 0 4 4 4", "10 0 0 0 0"},
                       "PivotPoint 1 2 3\n"),
          2.0f);
  const OV_Segment& s = Seg(0);
  EXPECT_FLOAT_EQ(s.pivot[0], 2.0f);
  EXPECT_FLOAT_EQ(s.pivot[1], 4.0f);
  EXPECT_FLOAT_EQ(s.pivot[2], 6.0f);
  EXPECT_FLOAT_EQ(s.positionKeys[0].value[0], 20.0f);
  EXPECT_FLOAT_EQ(s.positionKeys[1].value[2], 6.0f);
  EXPECT_FLOAT_EQ(s.scaleKeys[1].value[0], 4.0f);  // scales are not positions
  // The local matrix places the first key's position less the pivot.
  EXPECT_FLOAT_EQ(s.localMatrix[12], 18.0f);
  EXPECT_FLOAT_EQ(s.localMatrix[13], -4.0f);
  EXPECT_FLOAT_EQ(s.localMatrix[14], -6.0f);
  EXPECT_FLOAT_EQ(s.localMatrix[0], 1.0f);
  EXPECT_FLOAT_EQ(s.localMatrix[15], 1.0f);
}

TEST_F(Scene, ObjectsWithoutKeysStandAtTheOrigin) {
  // The first object has no keys but a pivot; the second, on the last line, has no motion
  // block at all: both are counted and converted once.
  Convert(kHead + Object("AddNullObject Empty", {}, "PivotPoint 1 2 3\n") + "AddNullObject Last");
  ASSERT_EQ(combined->segmentCount, 2);
  EXPECT_EQ(Seg(0).positionKeyCount, 0);
  EXPECT_EQ(Seg(0).positionKeys, nullptr);
  // With no key the position is 0, so the translation is the negated pivot: -1 and -3.
  EXPECT_FLOAT_EQ(Seg(0).localMatrix[12], -1.0f);
  EXPECT_FLOAT_EQ(Seg(0).localMatrix[14], -3.0f);
  EXPECT_STREQ(Seg(1).name, "Last");
  EXPECT_EQ(Seg(1).rotationKeyCount, 0);
  // With no pivot and no keys, the result is the identity matrix.
  EXPECT_FLOAT_EQ(Seg(1).localMatrix[12], 0.0f);
  EXPECT_FLOAT_EQ(Seg(1).localMatrix[10], 1.0f);
}

TEST_F(Scene, ObjectLinesOutsideTheFrameRangeAreCountedInBothPasses) {
  // Objects before "FirstFrame" and a scene without frame lines: the first pass counts
  // what the second loads, so no object lands beyond the segment array.
  Convert(kLwsc + Null("Early") + "\nFirstFrame 1\nLastFrame 60\n" + Null("Late"));
  ASSERT_EQ(combined->segmentCount, 2);
  EXPECT_STREQ(Seg(0).name, "Early");
  EXPECT_STREQ(Seg(1).name, "Late");
  // This second scene has no frame lines at all.
  Convert(kLwsc + Null("One") + Null("Two") + Null("Three"));
  ASSERT_EQ(combined->segmentCount, 3);
  EXPECT_STREQ(Seg(2).name, "Three");
}

TEST_F(Scene, CameraKeysScaled) {
  // A camera key's first line holds only a position: at scale 2, (10,20,30) becomes (20,40,60).
  Convert(kHead + Null("T") + Camera({"10 20 30", "5 1 0 0 0", "1 1 1", "9 0 0 0 0"}, "TargetObject 1\n"), 2.0f);
  const OV_Camera& c = *LastCamera();
  ASSERT_EQ(c.keyCount, 2);
  const OV_CameraKey& k = c.keys[0];
  EXPECT_FLOAT_EQ(k.position[0], 20.0f);
  EXPECT_FLOAT_EQ(k.position[1], 40.0f);
  EXPECT_FLOAT_EQ(k.position[2], 60.0f);
  EXPECT_FLOAT_EQ(k.target[0], 0.0f);
  // No scene line sets the field of view, so this is the value the converter starts from.
  EXPECT_FLOAT_EQ(k.fov, 1.0471667f);
  EXPECT_FLOAT_EQ(k.roll, 0.0f);
  // The frame line "5 1 0 0 0" gives frame 5 and, through its nonzero second value, flags 0x80;
  // the second key's "9 0 0 0 0" gives flags 0.
  EXPECT_EQ(k.header.frame, 5);
  EXPECT_EQ(k.header.flags, 0x80);
  EXPECT_EQ(c.keys[1].header.flags, 0);
  // TargetObject 1 names segment 0.
  EXPECT_EQ(c.targetIndex, 0);
  EXPECT_EQ(c.flags, 0x5);
  // Stays 0 even though the scene head says LastFrame 60.
  EXPECT_EQ(c.lastFrame, 0);
  EXPECT_FLOAT_EQ(c.farClip, 65535.0f);  // from the camera defaults
}

// ---- Rotations ----

struct Q {
  // A quaternion with its vector part first, in the order the engine's rotation arrays are
  // compared.
  double x, y, z, w;
};
Q Mul(const Q& a, const Q& b) {
  // The Hamilton product a times b.
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Q About(const double axis[3], double radians) {
  const double s = std::sin(radians / 2);
  // The quaternion turning by radians about a unit axis keeps half the angle: 90 degrees about y
  // gives (0, sqrt(0.5), 0, sqrt(0.5)).
  return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(radians / 2)};
}
// Row vector times the rotation about y (or x) by the angle in degrees.
void TurnY(double v[3], double degrees) {
  const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
  // x' = x cos + z sin and z' = -x sin + z cos, with y unchanged.
  const double x = v[0] * c + v[2] * s, z = -v[0] * s + v[2] * c;
  v[0] = x;
  v[2] = z;
}
void TurnX(double v[3], double degrees) {
  const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
  // y' = y cos - z sin and z' = y sin + z cos, with x unchanged.
  const double y = v[1] * c - v[2] * s, z = v[1] * s + v[2] * c;
  v[1] = y;
  v[2] = z;
}
// The relative rotations worked out in double, independently of the engine's matrix code:
// heading about y, pitch about the carried x axis m, bank about the carried z axis o, each
// by the negated change since the key before.
std::vector<Q> Reference(const std::vector<std::array<double, 3>>& hpb) {
  std::vector<Q> out;
  // m and o start as the x and z axes and keep their turns from key to key; prev holds the
  // previous key's absolute angles and starts at 0.
  double m[3] = {1, 0, 0}, o[3] = {0, 0, 1};
  const double up[3] = {0, 1, 0};
  double prev[3] = {0, 0, 0};
  for (const auto& a : hpb) {
    const double d[3] = {a[0] - prev[0], a[1] - prev[1], a[2] - prev[2]};
    // Heading 90 from 0 gives About(y, -90 degrees) = (0, -sqrt(0.5), 0, sqrt(0.5)), the value the
    // "heading 90 after 0" case expects, since zero pitch and bank add identity factors.
    const Q q1 = About(up, -d[0] * M_PI / 180);
    TurnY(m, d[0]);
    TurnY(o, d[0]);
    const Q q2 = About(m, -d[1] * M_PI / 180);
    // o is turned about the fixed x axis here, after it was turned by the heading.
    TurnX(o, d[1]);
    const Q q3 = About(o, -d[2] * M_PI / 180);
    // Each key gets q1 * q2 * q3 alone, with no product taken over the keys before, so it holds
    // only the change.
    out.push_back(Mul(Mul(q1, q2), q3));
    prev[0] = a[0];
    prev[1] = a[1];
    prev[2] = a[2];
  }
  return out;
}

TEST_F(Scene, RotationKeysAreRelativeQuaternions) {
  // sqrt(0.5) is the sine and cosine of 45 degrees, half of each 90 degree turn.
  const double r = std::sqrt(0.5);
  struct Case {
    const char* what;
    std::vector<std::array<double, 3>> keys;
    Q last;  // expected rotation of the last key
  } cases[] = {
      {"no rotation", {{0, 0, 0}}, {0, 0, 0, 1}},
      {"heading 90 after 0", {{0, 0, 0}, {90, 0, 0}}, {0, -r, 0, r}},
      {"pitch 90", {{0, 90, 0}}, {-r, 0, 0, r}},
      {"bank 90", {{0, 0, 90}}, {0, 0, -r, r}},
      {"heading 90 twice over", {{90, 0, 0}, {180, 0, 0}}, {0, -r, 0, r}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    for (const auto& a : c.keys) {
      char line[128];
      // %g writes the whole angles without a fraction; every key is on frame 0 with a zero frame
      // line.
      std::snprintf(line, sizeof line, "0 0 0 %g %g %g 1 1 1", a[0], a[1], a[2]);
      keys.push_back(line);
      keys.push_back("0 0 0 0 0");
    }
    Convert(kHead + Null("R", keys));
    // Only the last key is checked; with two keys it holds the change from the first.
    const float* q = Seg(0).rotationKeys[c.keys.size() - 1].rotation;
    EXPECT_NEAR(q[0], c.last.x, 1e-4) << c.what;
    EXPECT_NEAR(q[1], c.last.y, 1e-4) << c.what;
    EXPECT_NEAR(q[2], c.last.z, 1e-4) << c.what;
    EXPECT_NEAR(q[3], c.last.w, 1e-4) << c.what;
  }
}

TEST_F(Scene, MixedKeysMatchAnIndependentReference) {
  // Every key turns about all three axes, with negative angles and a bank change from 10 to -170,
  // so the carried axes in Reference take part.
  const std::vector<std::array<double, 3>> angles = {{30, 45, 60}, {100, -20, 10}, {-45, 80, -170}};
  std::vector<std::string> keys;
  for (const auto& a : angles) {
    char line[128];
    // The position 1 2 3 takes no part in the rotation.
    std::snprintf(line, sizeof line, "1 2 3 %g %g %g 1 1 1", a[0], a[1], a[2]);
    keys.push_back(line);
    keys.push_back("0 0 0 0 0");
  }
  Convert(kHead + Null("R", keys));
  const std::vector<Q> expected = Reference(angles);
  for (size_t i = 0; i < angles.size(); ++i) {
    const float* q = Seg(0).rotationKeys[i].rotation;
    EXPECT_NEAR(q[0], expected[i].x, 1e-5) << i;
    EXPECT_NEAR(q[1], expected[i].y, 1e-5) << i;
    EXPECT_NEAR(q[2], expected[i].z, 1e-5) << i;
    EXPECT_NEAR(q[3], expected[i].w, 1e-5) << i;
    // Each stored quaternion must also have unit length.
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-5) << i;
  }
}

// ---- Faults: a clear message on standard output, exit code 1 ----

// Runs a conversion expected to stop; standard output goes to standard error so that the
// death test sees it.
#define EXPECT_STOPS(statement, message)                                                         \
  EXPECT_EXIT(                                                                                   \
      {                                                                                          \
        dup2(STDERR_FILENO, STDOUT_FILENO);                                                      \
        statement;                                                                               \
        std::fflush(stdout);                                                                     \
      },                                                                                         \
      ::testing::ExitedWithCode(1), message)

TEST_F(Scene, BadScenesStopNamingTheLine) {
  const std::string key = "0 0 0 0 0 0 1 1 1\n  0 0 0 0 0\n";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"key count missing", "AddNullObject A\nObjectMotion (unnamed)\n  9\n  many\n", "line 6: key count of the ObjectMotion block missing"},
      {"negative key count", "AddNullObject A\nObjectMotion (unnamed)\n  9\n  -1\n", "line 6: negative key count -1"},
      {"key count beyond the file", "AddNullObject A\nObjectMotion (unnamed)\n  9\n  3\n  " + key,
       "line 6: key count 3 is larger than the 2 lines that follow"},
      {"key count beyond the keys", "AddNullObject A\nObjectMotion (unnamed)\n  9\n  2\n  " + key + "EndBehavior 1\nShadowOptions 7\nAddNullObject B\n",
       "line 9: key 2 of 2: expected position"},
      {"huge key count", "AddNullObject A\nObjectMotion (unnamed)\n  9\n  99999999999\n", "line 6: key count 99999999999 is larger than"},
      {"parent 0", Null("A") + Null("B", {}, "ParentObject 0\n"), "line 17: ParentObject 0 is not an object of this scene \\(1 to 2\\)"},
      {"parent beyond the objects", Null("A", {}, "ParentObject 3\n") + Null("B"), "line 8: ParentObject 3 is not"},
      {"own parent", Null("A") + Null("B", {}, "ParentObject 2\n"), "line 17: object 2 cannot be its own parent"},
      {"cycle", Null("A", {}, "ParentObject 3\n") + Null("B", {}, "ParentObject 1\n") + Null("C", {}, "ParentObject 2\n"),
       "line 8: ParentObject 3 makes a cycle: object 1 is its own ancestor"},
      {"target beyond the objects", Null("A") + Camera({"0 0 0", "0 0 0 0 0"}, "TargetObject 2\n"),
       "line 18: TargetObject 2 is not an object of this scene \\(1 to 1\\)"},
      {"camera key count beyond the file", "ShowCamera 1 2\nCameraMotion (unnamed)\n  9\n  4\n  0 0 0\nAddNullObject A\n",
       "line 6: key count 4 is larger than the 2 lines that follow"},
      {"camera key cut short", Camera({"1 2", "0 0 0 0 0"}, "") + "AddNullObject A\n", "line 7: key 1 of 1: expected the camera position"},
      {"parent without a number", Null("A", {}, "ParentObject\n"), "line 8: ParentObject needs a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each text gets the two header lines first, so it passes the LWSC and version checks.
    EXPECT_STOPS(Convert(kLwsc + c.text), c.message);
  }
}

TEST_F(Scene, UnreadableInputsStop) {
  // scanscene alone opens the file, so a missing scene stops before any allocation; ^ and $
  // require exactly these two lines.
  EXPECT_STOPS(scanscene("absent.lws"), "^Cannot open LWS file.\nabsent.lws: No such file or directory\n$");
  testutil::WriteText("bad.lwo", "not an object");
  // Objects are opened during loading; the second line of the message gives the reason.
  EXPECT_STOPS(Convert(kLwsc + Object("LoadObject bad.lwo", {})), "Cannot find bad.lwo.\nnot a LightWave object");
  EXPECT_STOPS(Convert(kLwsc + Object("LoadObject gone.lwo", {})), "Cannot find gone.lwo.\nthe file does not open");
  // With useovm set, the object is looked for as gone.OVM, the name ovmname gives below; SetUp
  // resets the flag for the next test.
  useovm = 1;
  EXPECT_STOPS(Convert(kLwsc + Object("LoadObject gone.lwo", {})), "Cannot find gone.OVM.\nthe file does not open");
}

TEST_F(Scene, DamagedPolygonsAreReportedAndTheRestConverted) {
  testutil::WriteFile("part.lwo", lwob::File()
                                      .Chunk("PNTS", lwob::Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}))
                                      .Chunk("SRFS", lwob::Names({"Paint"}))
                                      .Chunk("POLS", lwob::Polygons({{1, {0, 1, 2}}, {2, {0, 1, 2}}, {1, {0, 1, 7}}}))
                                      .Build());
  testing::internal::CaptureStdout();
  Convert(kLwsc + Object("LoadObject part.lwo", {}));
  // One warning names the first bad polygon, counted from 0, and counts the others; the conversion
  // goes on.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: part.lwo: polygon 1: surface number 2 outside 1..1 (and 1 more).\n");
  // Only the valid triangle remains.
  EXPECT_EQ(Seg(0).faceCount, 1);
}

TEST_F(Scene, ASceneWithoutObjectsStops) {
  // A light is not an object, so the object count stays 0.
  EXPECT_STOPS(Convert(kHead + "AddLight\nLightName Light\n"),
               "^Error in scene.lws: the scene holds no object \\(no LoadObject or AddNullObject line\\)\n$");
  EXPECT_STOPS(Convert(kLwsc + "LoadObject\n"), "line 3: LoadObject without a name");
}

TEST_F(Scene, OnlyVersionOneScenesAreRead) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"empty file", "", "^Error in scene.lws: the file is empty, not a LightWave scene \\(one starts with LWSC\\)\n$"},
      {"text file", "LoadObject box.lwo\n", "^Error in scene.lws, line 1: not a LightWave scene \\(one starts with LWSC\\)\n$"},
      {"binary file", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + "LWSC", "line 1: not a LightWave scene"},
      {"no version line", "LWSC\n", "line 2: no format version after LWSC"},
      {"version 3", "LWSC\n3\n\nLoadObjectLayer 1 box.lwo\n",
       "^Error in scene.lws, line 2: the scene has format version 3; only version 1 scenes are read\n$"},
      {"version 5", "LWSC\n5\n\nLoadObjectLayer 1 box.lwo\n", "line 2: the scene has format version 5; only version 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No header is added here, so the header checks themselves are tested.
    EXPECT_STOPS(Convert(c.text), c.message);
  }
  // A folder opens as a file but holds no lines.
  ASSERT_EQ(mkdir("folder.lws", 0755), 0);
  // The folder opens, and the scan reports the read error it gives.
  EXPECT_STOPS(scanscene("folder.lws"), "^Cannot open LWS file.\nfolder.lws: Is a directory\n$");
}

// ---- Each object written as soon as it is read ----

// The scene converted with every object written into a stream as it is read, and converted
// again whole in memory: the two files are the same bytes. Streamed, the segments keep their
// records but no arrays.
void ExpectStreamedAsWhole(const std::string& text) {
  // The same first two passes as Convert, at whatever scale the caller left.
  testutil::WriteText("scene.lws", text);
  scanscene("scene.lws");
  AllocateCombinedAgain("scene.lws");
  // The stream is started before loading, and loadscene writes each object into it as soon as that
  // object is read.
  OV_OVMStream* stream = OV_BeginOVM();
  loadscene("scene.lws", stream);
  for (int32_t k = 0; k < combined->segmentCount; ++k) {
    const OV_Segment& s = combined->segments[k];
    // Once written, the segments keep their records but no longer hold faces, vertices or position
    // keys.
    EXPECT_TRUE(s.faces == nullptr && s.vertices == nullptr && s.positionKeys == nullptr) << k;
    EXPECT_EQ(s.index, k);
  }
  // Finishing writes the rest of the file from the combined records; 1 means it succeeded.
  ASSERT_EQ(OV_FinishOVM(stream, "STREAMED.OVM", combined), 1);
  std::vector<uint8_t> whole;
  // BuildWholeModelFile runs the three passes again without a stream, replacing combined, and
  // builds the file in memory.
  ASSERT_TRUE(BuildWholeModelFile("scene.lws", &whole));
  EXPECT_EQ(testutil::ReadFile("STREAMED.OVM"), whole);
}

TEST_F(Scene, ObjectsWrittenAsTheyAreReadMakeTheWholeModelsFile) {
  // Two objects sharing a surface that the second defines again (after the first was
  // written), a child ahead of its parent, a looping null and a camera with a target.
  const lwob::Bytes red = lwob::Surface("Paint", [] {
    lwob::Bytes b;
    lwob::Sub(b, "COLR", {200, 0, 0, 0});
    lwob::Sub(b, "FLAG", {0x01, 0x00});
    return b;
  }());
  // Two surfaces: a quad on Paint and a triangle on Trim.
  testutil::WriteFile("box.lwo", lwob::File()
                                     .Chunk("PNTS", lwob::Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}))
                                     .Chunk("SRFS", lwob::Names({"Paint", "Trim"}))
                                     .Chunk("POLS", lwob::Polygons({{1, {0, 1, 2, 3}}, {2, {0, 2, 3}}}))
                                     .Build());
  // lid.lwo lists Paint second, so its surface numbers differ from box.lwo's.
  testutil::WriteFile("lid.lwo", lwob::File()
                                     .Chunk("PNTS", lwob::Points({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}, {1, 1, 2}}))
                                     .Chunk("SRFS", lwob::Names({"Glass", "Paint"}))
                                     .Chunk("POLS", lwob::Polygons({{2, {0, 1, 2, 3, 4}}, {1, {0, 1, 4}}}))
                                     .Chunk("SURF", red)
                                     .Build());
  const std::string key = "0 0 0 0 0 0 1 1 1";
  // box.lwo and Spinner both name object 3, lid.lwo, as their parent before it is read; Spinner's
  // second key turns it by 90 degrees at frame 30.
  ExpectStreamedAsWhole(kHead + Object("LoadObject box.lwo", {"1 2 3 10 0 0 1 1 1", "0 0 0 0 0"}, "ParentObject 3\n") +
                        Null("Spinner", {key, "0 0 0 0 0", "0 0 0 90 0 0 1 1 1", "30 1 0 0 0"},
                             "EndBehavior 2\nParentObject 3\n") +
                        Object("LoadObject lid.lwo", {key, "0 0 0 0 0"}, "PivotPoint 1 1 1\n") +
                        Camera({"0 5 -20 0 0 0 1 1 1", "0 0 0 0 0"}, "TargetObject 2\n"));
  // These look at the combined that BuildWholeModelFile rebuilt whole: lid's first child is box,
  // the earlier of its two children.
  EXPECT_EQ(combined->segments[2].firstChild, &combined->segments[0]);
  EXPECT_EQ(combined->segments[0].nextSibling, &combined->segments[1]);

  // The same through "-p": that file, twice, as model-file objects.
  ASSERT_TRUE(std::filesystem::copy_file("STREAMED.OVM", "PARTS.OVM"));
  useovm = 1;
  ExpectStreamedAsWhole(kHead + Object("LoadObject parts.lwo", {key, "0 0 0 0 0"}) +
                        Object("LoadObject parts.lwo", {key, "0 0 0 0 0"}, "ParentObject 1\n"));
}

// ovmname replaces the last three characters with OVM, so "abc" becomes "OVM"; a name shorter than
// three characters gets ".OVM" appended.
TEST(SceneNames, ModelFileNameForOption_p) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"chair.lwo", "chair.OVM"}, {"Objects\\Box.LWO", "Objects\\Box.OVM"}, {"abc", "OVM"}, {"ab", "ab.OVM"}, {"", ".OVM"}};
  for (const Case& c : cases) {
    // The returned string is allocated with malloc and freed here with std::free.
    const std::unique_ptr<char, decltype(&std::free)> name(ovmname(c.in), &std::free);
    EXPECT_STREQ(name.get(), c.out) << c.in;
  }
}

}  // namespace
