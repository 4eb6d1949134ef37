// The two passes over the scene file and the conversion of its objects, keys and camera.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/ov_build.h"
#include "engine/ov_fatal.h"
#include "engine/ov_lwo.h"
#include "engine/ov_material.h"
#include "engine/ov_matrix.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_ovm_writer.h"
#include "engine/ov_scene_matrix.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "platform/file_reasons.h"
#include "platform/files.h"
#include "shell/ov_paths.h"
#include "tools/sceneport/sceneport.h"

float scalefactor = 1.0f;
int useovm = 0;
int32_t objectcount = 0;
int32_t scenereads = 0;
int32_t firstframe = 0, lastframe = 0;
OV_Model* combined = nullptr;
const char* outputfile = nullptr;

namespace {

constexpr int kReadSize = 127;  // at most 126 characters per read

// The scene file, read one line at a time; a line can be given back to be read again.
struct SceneFile {
  FILE* file = nullptr;
  const char* path = "";
  char text[kReadSize] = "";
  int32_t line = 0;   // line number of the text, for messages
  int32_t reads = 0;  // reads so far
  bool endedLine = true;
  bool pushed = false;
};

[[noreturn]] void CannotOpen(const char* path, int error) {
  std::printf("Cannot open LWS file.\n%s: %s\n", path, std::strerror(error));
  std::exit(1);
}

SceneFile OpenScene(const char* path) {
  SceneFile s;
  s.path = path;
  errno = ENOENT;  // a name that maps onto nothing sets none
  s.file = PL_fopen(path, "r");
  if (!s.file) CannotOpen(path, errno);
  // A folder opens, but reads as nothing.
  struct stat st;
  if (fstat(fileno(s.file), &st) == 0 && S_ISDIR(st.st_mode)) CannotOpen(path, EISDIR);
  return s;
}

bool NextLine(SceneFile& s) {
  if (s.pushed) {
    s.pushed = false;
    return true;
  }
  if (!std::fgets(s.text, kReadSize, s.file)) return false;
  ++s.reads;
  if (s.endedLine) ++s.line;  // a longer line goes on in the next read
  const size_t len = std::strlen(s.text);
  s.endedLine = len > 0 && s.text[len - 1] == '\n';
  return true;
}

void GiveBack(SceneFile& s) { s.pushed = true; }

bool Begins(const char* text, const char* keyword) { return std::strncmp(text, keyword, std::strlen(keyword)) == 0; }

bool IsObjectLine(const char* text) { return Begins(text, "LoadObject") || Begins(text, "AddNullObject"); }
// A line that starts the next item of the scene: it ends the properties of the one before.
bool IsItemLine(const char* text) {
  return IsObjectLine(text) || Begins(text, "ShowCamera") || Begins(text, "AddLight");
}

[[noreturn]] void SceneError(const SceneFile& s, int32_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Line 0: the fault belongs to the whole file.
[[noreturn]] void SceneError(const SceneFile& s, int32_t line, const char* format, ...) {
  if (line > 0) std::printf("Error in %s, line %d: ", s.path, line);
  else std::printf("Error in %s: ", s.path);
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::exit(1);
}

const char* SkipWord(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
  return p;
}

// An integer as "%i" reads it (decimal, 0x hex, 0 octal), but never out of range.
bool ReadInt(const char*& p, int32_t* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(p, &end, 0);
  if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  p = end;
  return true;
}

bool ReadFloat(const char*& p, float* out) {
  char* end = nullptr;
  const float v = std::strtof(p, &end);
  if (end == p) return false;
  *out = v;
  p = end;
  return true;
}

// Reads `count` floats; false when fewer stand on the line.
bool ReadFloats(const char* p, float* out, int count) {
  for (int i = 0; i < count; ++i)
    if (!ReadFloat(p, &out[i])) return false;
  return true;
}

// The number after the keyword of a property line ("ParentObject 2").
int32_t PropertyInt(const SceneFile& s, const char* keyword) {
  const char* p = SkipWord(s.text);
  int32_t v = 0;
  if (!ReadInt(p, &v)) SceneError(s, s.line, "%s needs a whole number", keyword);
  return v;
}

// The name on an object line: all that follows the keyword, less the blanks, tabs and the
// carriage return that end the line (LightWave writes names with blanks, "LoadObject
// Objects\my box.lwo", "AddNullObject Pivot Null").
void ObjectName(const SceneFile& s, const char* keyword, char* out) {
  const char* p = SkipWord(s.text);
  while (*p == ' ' || *p == '\t') ++p;
  size_t n = 0;
  while (p[n] && p[n] != '\n') ++n;
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t' || p[n - 1] == '\r')) --n;
  if (n == 0) SceneError(s, s.line, "%s without a name", keyword);
  std::memcpy(out, p, n);
  out[n] = 0;
}

// Skips to the line that begins with `keyword`. An item line or the end of the file on the
// way means the block is missing: the item line is given back, and the item has no keys.
bool SkipTo(SceneFile& s, const char* keyword) {
  while (NextLine(s)) {
    if (Begins(s.text, keyword)) return true;
    if (IsItemLine(s.text)) {
      GiveBack(s);
      return false;
    }
  }
  return false;
}

// After "ObjectMotion" or "CameraMotion": one line passed over, then the key count, which
// must leave two lines for every key.
int32_t KeyCount(SceneFile& s, const char* block) {
  if (!NextLine(s) || !NextLine(s)) SceneError(s, s.line, "the file ends inside the %s block", block);
  char* end = nullptr;
  const long long n = std::strtoll(s.text, &end, 0);  // out of range saturates: still too many
  if (end == s.text) SceneError(s, s.line, "key count of the %s block missing", block);
  if (n < 0) SceneError(s, s.line, "negative key count %lld", n);
  const long long left = static_cast<long long>(scenereads) - s.reads;
  if (n > left / 2) SceneError(s, s.line, "key count %lld is larger than the %lld lines that follow allow", n, left);
  return static_cast<int32_t>(n);
}

// The second line of a key: frame, linear, tension, continuity, bias.
void ReadKeyHeader(SceneFile& s, OV_KeyHeader* h, int32_t key, int32_t count) {
  if (!NextLine(s)) SceneError(s, s.line, "the file ends inside key %d of %d", key + 1, count);
  const char* p = s.text;
  int32_t frame = 0, linear = 0;
  float v[3];
  if (!ReadInt(p, &frame) || !ReadInt(p, &linear) || !ReadFloats(p, v, 3))
    SceneError(s, s.line, "key %d of %d: expected frame, linear, tension, continuity and bias", key + 1, count);
  h->frame = frame;
  h->flags = linear ? 0x80 : 0;
  h->tension = v[0];
  h->continuity = v[1];
  h->bias = v[2];
}

void* Zeroed(size_t count, size_t size) {
  if (count == 0) return nullptr;
  void* p = std::calloc(count, size);
  if (!p) OV_ExitWithMessage("Out of memory.");
  return p;
}

char* Copy(const char* text) {
  char* p = static_cast<char*>(Zeroed(std::strlen(text) + 1, 1));
  std::strcpy(p, text);
  return p;
}

// Position, rotation and scale keys. Each rotation is relative to the key before: heading
// about the fixed y axis, pitch about m and bank about o, where m and o are the x and z
// axes carried along by the headings and pitches so far.
void ReadObjectKeys(SceneFile& s, OV_Segment* seg, int32_t n) {
  float hr = 0, pr = 0, br = 0;  // radians, negated, of the key before
  float hd = 0, pd = 0;          // degrees of the key before
  float m[3] = {1, 0, 0}, o[3] = {0, 0, 1};
  const OV_Vector up{0, 1, 0};
  for (int32_t i = 0; i < n; ++i) {
    if (!NextLine(s)) SceneError(s, s.line, "the file ends inside key %d of %d", i + 1, n);
    float v[9];
    if (!ReadFloats(s.text, v, 9))
      SceneError(s, s.line, "key %d of %d: expected position, heading, pitch, bank and scale (9 numbers)", i + 1, n);
    OV_VectorKey& pos = seg->positionKeys[i];
    OV_VectorKey& scale = seg->scaleKeys[i];
    OV_RotationKey& rot = seg->rotationKeys[i];
    for (int a = 0; a < 3; ++a) {
      pos.value[a] = v[a] * scalefactor;
      scale.value[a] = v[6 + a];
    }
    const float h = v[3], p = v[4], b = v[5];
    const float h2 = static_cast<float>(-h * kDegToRad);
    const float p2 = static_cast<float>(-p * kDegToRad);
    const float b2 = static_cast<float>(-b * kDegToRad);
    OV_Quat q1, q2, q3, q12, q;
    OV_QuatFromAxisAngle(&q1, &up, h2 - hr);
    float r[16];
    OV_RotationMatrix(r, 0, h - hd, 0);
    transformpoint(m, r);
    transformpoint(o, r);
    const OV_Vector mv{m[0], m[1], m[2]};
    OV_QuatFromAxisAngle(&q2, &mv, p2 - pr);
    OV_RotationMatrix(r, p - pd, 0, 0);
    transformpoint(o, r);
    const OV_Vector ov{o[0], o[1], o[2]};
    OV_QuatFromAxisAngle(&q3, &ov, b2 - br);
    OV_QuatMultiply(&q12, &q1, &q2);
    OV_QuatMultiply(&q, &q12, &q3);
    rot.rotation[0] = q.x;
    rot.rotation[1] = q.y;
    rot.rotation[2] = q.z;
    rot.rotation[3] = q.w;
    hr = h2;
    hd = h;
    pr = p2;
    pd = p;
    br = b2;
    ReadKeyHeader(s, &pos.header, i, n);
    scale.header = pos.header;
    rot.header = pos.header;
  }
}

// A null object: one vertex at the origin and no faces.
OV_Model* NullObject() {
  OV_Model* model = OV_AllocModel();
  OV_Segment* seg = OV_AllocSegment();
  if (!model || !seg) return nullptr;
  seg->vertices = static_cast<OV_Vertex*>(Zeroed(1, sizeof(OV_Vertex)));
  seg->transformed = static_cast<OV_TransformedVertex*>(Zeroed(1, sizeof(OV_TransformedVertex)));
  seg->vertices[0].transformed = seg->transformed;
  seg->vertexCount = 1;
  model->segments = seg;
  model->segmentCount = 1;
  return model;
}

// The file an object name of the scene stands for: the name as given (from the working
// folder), else the same name relative to the scene file's folder, else the bare file name
// in that folder: a scene names its objects from the content folder it was made in
// ("Objects\x.lwo"), and the object often lies beside the scene instead. Names are matched
// as every loader matches them. A heap copy (nothing that an exit would have to unwind),
// which the caller frees once the object is read.
char* ObjectFile(const SceneFile& s, const char* name) {
  std::vector<std::string> candidates{name};
  const std::string scene = PL_ResolvePath(s.path);
  const size_t slash = scene.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : scene.substr(0, slash + 1);
  const std::string mapped = PL_ResolvePath(name);
  if (!folder.empty() && !mapped.empty() && mapped[0] != '/') candidates.push_back(folder + name);
  const char* bare = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/') bare = p + 1;
  if (*bare && (bare != name || !folder.empty())) candidates.push_back(folder + bare);
  for (const std::string& c : candidates)
    if (OV_FileExists(c.c_str())) return Copy(c.c_str());
  // None opens: a folder of the name is what the scene meant, and is said to be one.
  for (const std::string& c : candidates)
    if (isfolder(c.c_str())) return Copy(c.c_str());
  return Copy(name);
}

// The model is written only at the end; an object read from that file would be replaced.
// Checked on the object line in the first pass, before anything is asked or read.
void CheckNotOutput(const SceneFile& s) {
  if (!outputfile) return;
  char token[kReadSize];
  ObjectName(s, "LoadObject", token);
  char* name = useovm ? ovmname(token) : Copy(token);
  char* file = ObjectFile(s, name);
  const bool same = samefile(file, outputfile);
  std::free(file);
  if (!same) {
    std::free(name);
    return;
  }
  std::printf("Cannot write %s: the scene reads it as its object %s.\n", outputfile, name);
  std::exit(1);
}

// An object the scene names that is a folder cannot be read as a file, and is not missing.
void CheckNotFolder(const char* name, const char* file) {
  if (!isfolder(file)) return;
  std::printf("Cannot read %s: it is a folder.\n", name);
  std::exit(1);
}

[[noreturn]] void CannotFind(const char* name, const char* reason) {
  std::printf("Cannot find %s.\n", name);
  std::printf("%s\n", reason);
  std::exit(1);
}

std::vector<int32_t> parentLines;  // line of each segment's ParentObject, for messages

// Slots of the engine's tables in use, by kind: shade tables, textures, materials.
OV_ModelHoldings TablesInUse() {
  OV_ModelHoldings used{0, 0, 0};
  for (int32_t i = 0; OV_ShadeTables && i < OV_MaxShadeTables; ++i) used.tables += OV_ShadeTables[i].name != nullptr;
  for (int32_t i = 0; OV_Textures && i < OV_MaxTextures; ++i) used.textures += OV_Textures[i].name != nullptr;
  for (int32_t i = 0; OV_Materials && i < OV_MaxMaterials; ++i) used.materials += OV_MaterialUsed(OV_Materials[i]);
  return used;
}

// A model file whose items did not all find room in the tables would be written cut short:
// the conversion stops before anything is written.
void CheckModelFits(const char* name, const OV_ModelHoldings& before) {
  const struct {
    int32_t leftOut, held, slots, used;
    const char* what;
  } kinds[] = {
      {OV_ModelLeftOut.textures, OV_ModelHeld.textures - OV_ModelUnusedTextures, OV_MaxTextures, before.textures,
       "textures"},
      {OV_ModelLeftOut.materials, OV_ModelHeld.materials, OV_MaxMaterials, before.materials, "materials"},
      {OV_ModelLeftOut.tables, OV_ModelHeld.tables, OV_MaxShadeTables, before.tables, "shade tables"},
  };
  for (const auto& k : kinds) {
    if (k.leftOut <= 0) continue;
    std::printf("%s brings %d %s; only %d of the %d %s a model can hold are left.\n", name, k.held, k.what,
                k.slots - k.used, k.slots, k.what);
    std::exit(1);
  }
}

// What of a model file the conversion leaves out: its segments after the first, and the
// texture names none of its materials uses.
void TellUnused(const char* name, const OV_Model& model) {
  if (model.segmentCount > 1) {
    const OV_Segment& first = model.segments[0];
    const char* segment = first.wholeName ? first.wholeName : first.name;
    if (segment && *segment)
      std::printf("%s holds %d segments; only the first, %s, is used.\n", name, model.segmentCount, segment);
    else
      std::printf("%s holds %d segments; only the first is used.\n", name, model.segmentCount);
  }
  if (OV_ModelUnusedTextures > 0)
    std::printf("%s names %d %s that none of its materials uses; %s left out.\n", name, OV_ModelUnusedTextures,
                OV_ModelUnusedTextures == 1 ? "texture" : "textures", OV_ModelUnusedTextures == 1 ? "it is" : "they are");
}

void LoadObject(SceneFile& s, int32_t k, OV_OVMStream* stream) {
  const int32_t objectLine = s.line;
  const bool isNull = Begins(s.text, "AddNullObject");
  char token[kReadSize];
  ObjectName(s, isNull ? "AddNullObject" : "LoadObject", token);
  if (k >= objectcount) SceneError(s, objectLine, "more objects than the first pass counted");
  char* name = nullptr;
  OV_Model* model = nullptr;
  if (isNull) {
    name = Copy(token);
    model = NullObject();
    if (!model) CannotFind(name, "out of memory");
  } else if (useovm) {
    name = ovmname(token);
    char* file = ObjectFile(s, name);
    CheckNotFolder(name, file);
    const OV_ModelHoldings before = TablesInUse();
    // Only textures that its materials name: the names alone are not part of the conversion.
    model = OV_LoadOVM(file, OVM_USED_TEXTURES);
    const bool present = model || OV_FileExists(file);
    std::free(file);
    if (!present) CannotFind(name, PL_FileReason(PL_FileFault::Unopened).c_str());
    if (!model) {
      // The file is there: say what is wrong with it.
      std::printf("%s.\n", OV_ModelLoadFault(name).c_str());
      std::exit(1);
    }
    if (model->segmentCount < 1 || !model->segments) CannotFind(name, "the model file holds no segment");
    CheckModelFits(name, before);
    TellUnused(name, *model);
  } else {
    name = Copy(token);
    char* file = ObjectFile(s, name);
    CheckNotFolder(name, file);
    model = OV_LoadLWO(file, scalefactor, OV_LWO_NO_IMAGES);
    std::free(file);
    if (!model && std::strcmp(LLWO_Error, LLWO_Lwo2Reason) == 0) {
      // The file was found; only its format is the later one.
      std::printf("%s: %s.\n", name, LLWO_Error);
      std::exit(1);
    }
    if (!model) CannotFind(name, LLWO_Error);
    if (LLWO_WarningCount == 1) std::printf("Warning: %s: %s.\n", name, LLWO_Warning);
    if (LLWO_WarningCount > 1)
      std::printf("Warning: %s: %s (and %d more).\n", name, LLWO_Warning, LLWO_WarningCount - 1);
  }
  OV_FaceNormals(model);
  OV_VertexNormals(model);

  // The slot takes the object's first segment over; the rest of the object is freed.
  OV_Segment* seg = &combined->segments[k];
  *seg = model->segments[0];
  model->segments[0] = OV_Segment{};
  OV_FreeModel(model);
  seg->firstChild = seg->nextSibling = seg->parent = nullptr;
  seg->index = k;
  std::free(seg->name);
  seg->name = name;
  seg->wholeName = nullptr;
  // The scene's keys replace any the object brought.
  std::free(seg->rotationKeys);
  std::free(seg->positionKeys);
  std::free(seg->scaleKeys);

  const bool motion = SkipTo(s, "ObjectMotion");
  const int32_t n = motion ? KeyCount(s, "ObjectMotion") : 0;
  seg->pivot[0] = seg->pivot[1] = seg->pivot[2] = 0;
  seg->parentIndex = -1;
  seg->rotationKeys = static_cast<OV_RotationKey*>(Zeroed(static_cast<size_t>(n), sizeof(OV_RotationKey)));
  seg->positionKeys = static_cast<OV_VectorKey*>(Zeroed(static_cast<size_t>(n), sizeof(OV_VectorKey)));
  seg->scaleKeys = static_cast<OV_VectorKey*>(Zeroed(static_cast<size_t>(n), sizeof(OV_VectorKey)));
  seg->rotationKeyCount = seg->positionKeyCount = seg->scaleKeyCount = n;
  ReadObjectKeys(s, seg, n);

  while (motion && NextLine(s)) {
    if (Begins(s.text, "ShadowOptions")) break;
    if (IsItemLine(s.text)) {
      GiveBack(s);
      break;
    }
    if (Begins(s.text, "PivotPoint")) {
      float v[3];
      if (!ReadFloats(SkipWord(s.text), v, 3)) SceneError(s, s.line, "PivotPoint needs three numbers");
      for (int a = 0; a < 3; ++a) seg->pivot[a] = v[a] * scalefactor;
    } else if (Begins(s.text, "ParentObject")) {
      const int32_t p = PropertyInt(s, "ParentObject");
      if (p < 1 || p > objectcount)
        SceneError(s, s.line, "ParentObject %d is not an object of this scene (1 to %d)", p, objectcount);
      if (p == k + 1) SceneError(s, s.line, "object %d cannot be its own parent", p);
      seg->parentIndex = p - 1;
      parentLines[static_cast<size_t>(k)] = s.line;
    } else if (Begins(s.text, "EndBehavior")) {
      if (PropertyInt(s, "EndBehavior") == 2) seg->flags |= OV_SEG_LOOP;
    }
  }

  // The first key less the pivot (0 without a PivotPoint line); an object without keys
  // stands at the origin.
  float at[3];
  for (int a = 0; a < 3; ++a) at[a] = (n > 0 ? seg->positionKeys[0].value[a] : 0.0f) - seg->pivot[a];
  OV_TranslationMatrix(seg->localMatrix, at[0], at[1], at[2]);

  if (!stream) return;
  if (!OV_AddOVMSegment(stream, seg)) {
    std::printf("Cannot write %s: no room for object %s (memory exhausted, or a model file beyond 4 GiB).\n",
                outputfile ? outputfile : "the model file", name);
    std::exit(1);
  }
  OV_FreeSegmentArrays(seg);
}

void LoadCamera(SceneFile& s) {
  OV_Camera* camera = OV_AllocCamera();
  if (!camera) OV_ExitWithMessage("Out of memory.");
  OV_InitCamera(camera);
  const bool motion = SkipTo(s, "CameraMotion");
  const int32_t n = motion ? KeyCount(s, "CameraMotion") : 0;
  camera->keyCount = n;
  camera->keys = static_cast<OV_CameraKey*>(Zeroed(static_cast<size_t>(n), sizeof(OV_CameraKey)));
  for (int32_t i = 0; i < n; ++i) {
    OV_CameraKey& key = camera->keys[i];
    if (!NextLine(s)) SceneError(s, s.line, "the file ends inside key %d of %d", i + 1, n);
    float v[3];
    if (!ReadFloats(s.text, v, 3)) SceneError(s, s.line, "key %d of %d: expected the camera position", i + 1, n);
    for (int a = 0; a < 3; ++a) {
      key.position[a] = v[a] * scalefactor;
      key.target[a] = 0.0f;
    }
    key.fov = 1.0471667f;
    key.roll = 0.0f;
    ReadKeyHeader(s, &key.header, i, n);
  }
  while (motion && NextLine(s)) {
    if (IsItemLine(s.text)) {
      GiveBack(s);
      break;
    }
    if (Begins(s.text, "TargetObject")) {
      const int32_t t = PropertyInt(s, "TargetObject");
      if (t < 1 || t > objectcount)
        SceneError(s, s.line, "TargetObject %d is not an object of this scene (1 to %d)", t, objectcount);
      camera->targetIndex = t - 1;
      camera->flags |= 0x5;
      break;
    }
    if (Begins(s.text, "EndBehavior") && PropertyInt(s, "EndBehavior") == 2) camera->flags |= 0x8;
  }
  OV_AddCamera(camera);
}

// Links every segment with a parent at the end of its parent's child list, in scene order.
void BuildHierarchy(const SceneFile& s) {
  const size_t count = static_cast<size_t>(objectcount);
  // A parent chain that comes back to where it started would never end for its readers.
  std::vector<uint8_t> state(count, 0);  // 0 not seen, 1 on the current chain, 2 known good
  std::vector<int32_t> chain;
  for (size_t i = 0; i < count; ++i) {
    chain.clear();
    int32_t j = static_cast<int32_t>(i);
    while (j >= 0 && state[static_cast<size_t>(j)] == 0) {
      state[static_cast<size_t>(j)] = 1;
      chain.push_back(j);
      j = combined->segments[j].parentIndex;
    }
    if (j >= 0 && state[static_cast<size_t>(j)] == 1)
      SceneError(s, parentLines[static_cast<size_t>(j)], "ParentObject %d makes a cycle: object %d is its own ancestor",
                 combined->segments[j].parentIndex + 1, j + 1);
    for (int32_t c : chain) state[static_cast<size_t>(c)] = 2;
  }
  std::vector<OV_Segment*> lastChild(count, nullptr);
  for (size_t i = 0; i < count; ++i) {
    OV_Segment* seg = &combined->segments[i];
    const int32_t p = seg->parentIndex;
    if (p == -1) continue;
    OV_Segment* parent = &combined->segments[p];
    if (!lastChild[static_cast<size_t>(p)]) parent->firstChild = seg;
    else lastChild[static_cast<size_t>(p)]->nextSibling = seg;
    lastChild[static_cast<size_t>(p)] = seg;
    seg->parent = parent;
    seg->flags |= OV_SEG_HAS_PARENT;
  }
}

}  // namespace

void transformpoint(float* vector, const float* m) { OV_TransformPointInto(m, vector, vector); }

bool isfolder(const char* name) {
  struct stat st;
  return ::stat(PL_ResolvePath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool samefile(const char* a, const char* b) {
  struct stat sa, sb;
  if (!a || !b || ::stat(PL_ResolvePath(a).c_str(), &sa) != 0 || ::stat(PL_ResolvePath(b).c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int OV_FileExists(const char* name) {
  FILE* f = PL_fopen(name, "rb");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

char* ovmname(const char* name) {
  const size_t len = std::strlen(name);
  char* out = static_cast<char*>(Zeroed(len + 5, 1));
  std::strcpy(out, name);
  // The last three characters become "OVM"; a name too short for that gets ".OVM" added.
  std::strcpy(len >= 3 ? out + len - 3 : out + len, len >= 3 ? "OVM" : ".OVM");
  return out;
}

void scanscene(const char* path) {
  SceneFile s = OpenScene(path);
  objectcount = 0;
  // A LightWave scene starts with "LWSC" and its format version; later formats name their
  // objects differently ("LoadObjectLayer 1 file"), so only version 1 is read.
  if (!NextLine(s)) SceneError(s, 0, "the file is empty, not a LightWave scene (one starts with LWSC)");
  if (!Begins(s.text, "LWSC")) SceneError(s, 1, "not a LightWave scene (one starts with LWSC)");
  if (!NextLine(s)) SceneError(s, 2, "no format version after LWSC");
  int32_t version = 0;
  const char* p = s.text;
  if (!ReadInt(p, &version)) SceneError(s, s.line, "no format version after LWSC");
  if (version != 1)
    SceneError(s, s.line, "the scene has format version %d; only version 1 scenes are read", version);
  // Every object line counts, wherever it stands: the second pass loads each of them.
  while (NextLine(s)) {
    if (Begins(s.text, "FirstFrame")) {
      const char* p = SkipWord(s.text);
      ReadInt(p, &firstframe);
    } else if (Begins(s.text, "LastFrame")) {
      const char* p = SkipWord(s.text);
      ReadInt(p, &lastframe);
    } else if (IsObjectLine(s.text)) {
      ++objectcount;
      if (Begins(s.text, "LoadObject")) CheckNotOutput(s);
    }
  }
  if (objectcount == 0) SceneError(s, 0, "the scene holds no object (no LoadObject or AddNullObject line)");
  scenereads = s.reads;
  std::fclose(s.file);
}

void allocatecombined(const char* path) {
  combined = OV_AllocModel();
  if (!combined) OV_FatalError("An error has occurred when allocating the combined object.\n", "SCENEPORT");
  combined->name = Copy(path);
  combined->segments = static_cast<OV_Segment*>(Zeroed(static_cast<size_t>(objectcount), sizeof(OV_Segment)));
  combined->segmentCount = objectcount;
}

void loadscene(const char* path, OV_OVMStream* stream) {
  SceneFile s = OpenScene(path);
  parentLines.assign(static_cast<size_t>(objectcount), 0);
  int32_t k = 0;
  while (NextLine(s)) {
    if (IsObjectLine(s.text)) LoadObject(s, k++, stream);
    else if (Begins(s.text, "ShowCamera")) LoadCamera(s);
  }
  if (k != objectcount) SceneError(s, s.line, "%d objects found where the first pass counted %d", k, objectcount);
  BuildHierarchy(s);
  std::fclose(s.file);
}
