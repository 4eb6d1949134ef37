#include "engine/ov_lwo.h"

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/ov_build.h"
#include "engine/ov_driver.h"
#include "engine/ov_fatal.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_results.h"
#include "engine/ov_texture.h"
#include "jix95/jimage.h"
#include "platform/file_reasons.h"
#include "shell/ov_archive.h"

char LLWO_Error[160] = "";
const char LLWO_Lwo2Reason[] = "an LWO2 object (LightWave 6 or later): only LWOB objects are read";
int32_t LLWO_WarningCount = 0;
char LLWO_Warning[160] = "";

namespace {

constexpr int kMaxSurfaces = 256;
constexpr size_t kMaxString = 80;  // bytes of one string, its 0 byte included

// The reader's state: one object at a time. The whole file is read into memory first, so
// every later read is checked against the bytes that are really there.
struct ReaderState {
  std::vector<uint8_t> data;
  int32_t options = 0;
  float scale = 1.0f;
  OV_Model* model = nullptr;
  OV_Segment* segment = nullptr;
  int32_t surfaceMap[kMaxSurfaces] = {};
  int32_t surfaceCount = 0;
  bool havePoints = false, haveSurfaces = false, havePolygons = false;
  std::vector<uint8_t> doubleSided;  // per material number
  int64_t budget = 0;                // ear tests left before polygons are fanned instead
  bool budgetWarned = false;
};
ReaderState R;
FILE* Stream = nullptr;  // the reader's own stream variable

// A bounded view of the file's bytes.
struct Span {
  size_t pos, end;
  size_t left() const { return end - pos; }
};

bool Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(LLWO_Error, sizeof LLWO_Error, format, args);
  va_end(args);
  return false;
}

void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Warn(const char* format, ...) {
  if (LLWO_WarningCount++ > 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(LLWO_Warning, sizeof LLWO_Warning, format, args);
  va_end(args);
}

uint16_t Get16(size_t at) { return static_cast<uint16_t>(R.data[at] << 8 | R.data[at + 1]); }
uint32_t Get32(size_t at) {
  return static_cast<uint32_t>(R.data[at]) << 24 | static_cast<uint32_t>(R.data[at + 1]) << 16 |
         static_cast<uint32_t>(R.data[at + 2]) << 8 | R.data[at + 3];
}
float GetFloat(size_t at) { return std::bit_cast<float>(Get32(at)); }

// A chunk id for messages: printable characters only.
const char* IdText(size_t at) {
  static char text[5];
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = R.data[at + static_cast<size_t>(i)];
    text[i] = (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '?';
  }
  text[4] = 0;
  return text;
}

// A 0-terminated string of at most 80 bytes, then one pad byte when its length is even.
bool LLWO_ReadString(Span& s, char* out, const char* what) {
  const size_t limit = s.left() < kMaxString ? s.left() : kMaxString;
  size_t len = 0;
  while (len < limit && R.data[s.pos + len] != 0) ++len;
  if (len == limit) {
    if (limit == kMaxString) return Fail("%s longer than %zu characters", what, kMaxString - 1);
    return Fail("%s not terminated before the end of its chunk", what);
  }
  std::memcpy(out, &R.data[s.pos], len);
  out[len] = 0;
  s.pos += len + 1;
  if (len % 2 == 0 && s.pos < s.end) ++s.pos;
  return true;
}

// The surface name as a material name: its identifier, kept whole (the record holds its first
// 18 characters and its whole name), so that identifiers that differ only late are two
// materials.
void SurfaceIdentifier(char* name) {
  LLWO_MakeIdentifier(name);
  if (name[0] == 0) std::strcpy(name, "UNNAMED");
}

bool LLWO_ReadPoints(Span s) {
  if (R.havePoints) return Fail("more than one PNTS chunk");
  R.havePoints = true;
  const size_t count = s.left() / 12;
  if (count > static_cast<size_t>(INT32_MAX)) return Fail("too many points");
  OV_Segment* seg = R.segment;
  if (count > 0) {
    seg->vertices = static_cast<OV_Vertex*>(std::calloc(count, sizeof(OV_Vertex)));
    seg->transformed = static_cast<OV_TransformedVertex*>(std::calloc(count, sizeof(OV_TransformedVertex)));
    if (!seg->vertices || !seg->transformed) return Fail("out of memory for %zu points", count);
  }
  seg->vertexCount = static_cast<int32_t>(count);
  for (size_t i = 0; i < count; ++i) {
    OV_Vertex& v = seg->vertices[i];
    const size_t at = s.pos + 12 * i;
    v.x = GetFloat(at) * R.scale;
    v.y = GetFloat(at + 4) * R.scale;
    v.z = GetFloat(at + 8) * R.scale;
    v.transformed = &seg->transformed[i];
  }
  return true;
}

bool LLWO_ReadSurfaceNames(Span s) {
  if (R.haveSurfaces) return Fail("more than one SRFS chunk");
  R.haveSurfaces = true;
  char name[kMaxString + 2];
  while (s.pos < s.end) {
    if (!LLWO_ReadString(s, name, "surface name in SRFS")) return false;
    if (R.surfaceCount == kMaxSurfaces) return Fail("more than %d surface names", kMaxSurfaces);
    SurfaceIdentifier(name);
    int number = OV_FindMaterial(name);  // upper-cased in place: the new material is named so
    if (number < 0) {
      OV_Material m{};
      m.renderMethod = 5;  // T_GOURAUD
      m.r = m.g = m.b = 255.0f;
      OV_SetMaterialName(&m, name);
      number = OV_AddMaterial(&m);
      if (number < 0) return Fail("the material table is full (surface %s)", name);
    }
    R.surfaceMap[R.surfaceCount++] = number;
  }
  return true;
}

// ---- Triangulation ----

// Ear clipping of one polygon of n >= 5 corners, keeping its winding. The polygon is
// projected on the plane across its largest normal component; each clipped corner is one
// whose triangle with its neighbours holds no reflex corner, so a concave polygon makes
// no triangle outside itself. A polygon that has no ear (self-intersecting, degenerate)
// has its corner clipped anyway, so n - 2 triangles always come out.
struct EarClipper {
  std::vector<double> x, y;
  std::vector<int> prev, next, rprev, rnext;
  std::vector<uint8_t> reflex;
  int rhead = -1;
  double sign = 1.0;

  double Cross(int p, int i, int n) const {
    return (x[i] - x[p]) * (y[n] - y[i]) - (y[i] - y[p]) * (x[n] - x[i]);
  }
  void Link(int i) {
    reflex[i] = 1;
    rprev[i] = -1;
    rnext[i] = rhead;
    if (rhead >= 0) rprev[rhead] = i;
    rhead = i;
  }
  void Unlink(int i) {
    if (!reflex[i]) return;
    reflex[i] = 0;
    if (rprev[i] >= 0) rnext[rprev[i]] = rnext[i];
    else rhead = rnext[i];
    if (rnext[i] >= 0) rprev[rnext[i]] = rprev[i];
  }
  void Classify(int i) {
    const bool isReflex = Cross(prev[i], i, next[i]) * sign < 0.0;
    if (isReflex && !reflex[i]) Link(i);
    if (!isReflex && reflex[i]) Unlink(i);
  }
  bool Inside(int r, int a, int b, int c) const {
    const double d1 = Cross(a, b, r) * sign, d2 = Cross(b, c, r) * sign, d3 = Cross(c, a, r) * sign;
    return d1 > 0.0 && d2 > 0.0 && d3 > 0.0;
  }
  bool IsEar(int i) {
    const int p = prev[i], n = next[i];
    if (!(Cross(p, i, n) * sign > 0.0)) return false;
    for (int r = rhead; r >= 0; r = rnext[r]) {
      --R.budget;
      if (r == p || r == n || r == i) continue;
      if (Inside(r, p, i, n)) return false;
    }
    return true;
  }
};
EarClipper Clip;

// Writes the polygon's triangles as corner positions 0..n-1 into tris (n - 2 of them).
void Triangulate(const OV_Vertex* points, const uint16_t* corners, int n, std::vector<int>& tris) {
  tris.clear();
  auto out = [&](int a, int b, int c) {
    tris.push_back(a);
    tris.push_back(b);
    tris.push_back(c);
  };
  if (n == 3) return out(0, 1, 2);
  if (n == 4) {
    out(0, 1, 2);
    return out(2, 3, 0);
  }
  EarClipper& e = Clip;
  const size_t un = static_cast<size_t>(n);
  // Newell's normal picks the projection plane.
  double nx = 0, ny = 0, nz = 0;
  for (int i = 0; i < n; ++i) {
    const OV_Vertex& a = points[corners[i]];
    const OV_Vertex& b = points[corners[(i + 1) % n]];
    nx += (double(a.y) - b.y) * (double(a.z) + b.z);
    ny += (double(a.z) - b.z) * (double(a.x) + b.x);
    nz += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
  e.x.resize(un);
  e.y.resize(un);
  for (int i = 0; i < n; ++i) {
    const OV_Vertex& v = points[corners[i]];
    if (az >= ax && az >= ay) e.x[i] = v.x, e.y[i] = v.y;
    else if (ax >= ay) e.x[i] = v.y, e.y[i] = v.z;
    else e.x[i] = v.z, e.y[i] = v.x;
  }
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    area += e.x[i] * e.y[j] - e.x[j] * e.y[i];
  }
  e.prev.resize(un);
  e.next.resize(un);
  for (int i = 0; i < n; ++i) {
    e.prev[i] = (i + n - 1) % n;
    e.next[i] = (i + 1) % n;
  }
  int cur = 1;
  int remaining = n;
  // Without an area there is nothing to keep inside: a fan covers it as well as anything.
  const bool clip = std::isfinite(area) && area != 0.0;
  if (clip) {
    e.sign = area > 0 ? 1.0 : -1.0;
    e.rprev.assign(un, -1);
    e.rnext.assign(un, -1);
    e.reflex.assign(un, 0);
    e.rhead = -1;
    for (int i = 0; i < n; ++i) e.Classify(i);
    int fails = 0;
    int convexSeen = -1;
    while (remaining > 3 && R.budget > 0) {
      int ear = -1;
      if (e.IsEar(cur)) {
        ear = cur;
      } else {
        if (convexSeen < 0 && e.Cross(e.prev[cur], cur, e.next[cur]) * e.sign > 0.0) convexSeen = cur;
        --R.budget;
        if (++fails >= remaining) ear = convexSeen >= 0 ? convexSeen : cur;  // no ear in a whole lap
        else cur = e.next[cur];
      }
      if (ear < 0) continue;
      const int p = e.prev[ear], nx2 = e.next[ear];
      out(p, ear, nx2);
      e.Unlink(ear);
      e.next[p] = nx2;
      e.prev[nx2] = p;
      --remaining;
      e.Classify(p);
      e.Classify(nx2);
      cur = nx2;
      fails = 0;
      convexSeen = -1;
    }
    if (remaining > 3 && !R.budgetWarned) {
      R.budgetWarned = true;
      Warn("polygons too complex to clip in time were triangulated as fans");
    }
  }
  // A fan over what is left (the last triangle, or the whole polygon).
  const int v0 = cur;
  for (int a = e.next[v0]; e.next[a] != v0; a = e.next[a]) out(v0, a, e.next[a]);
}

// One polygon of the POLS chunk as it stands in the file.
struct Polygon {
  int n;
  size_t corners;  // file offset of the first index
  int surface;
};

// Reads one polygon header and its indices; false (with the error) when it is cut off.
bool ReadPolygon(Span& s, Polygon& p) {
  if (s.left() < 2) return Fail("truncated polygon in POLS");
  p.n = Get16(s.pos);
  s.pos += 2;
  const size_t bytes = 2 * static_cast<size_t>(p.n) + 2;
  if (s.left() < bytes) return Fail("truncated polygon in POLS");
  p.corners = s.pos;
  p.surface = static_cast<int16_t>(Get16(s.pos + bytes - 2));
  s.pos += bytes;
  return true;
}

// Passes over the detail polygons that follow a polygon with a negative surface number
// (details may have details of their own).
bool SkipDetails(Span& s) {
  if (s.left() < 2) return Fail("truncated detail count in POLS");
  int64_t pending = Get16(s.pos);
  s.pos += 2;
  Polygon d{};
  while (pending-- > 0) {
    if (!ReadPolygon(s, d)) return false;
    if (d.surface < 0) {
      if (s.left() < 2) return Fail("truncated detail count in POLS");
      pending += Get16(s.pos);
      s.pos += 2;
    }
  }
  return true;
}

// A polygon that would make faces: at least 3 corners, its surface and points known.
// Damaged ones are reported (when `report`) and make none.
bool Usable(const Polygon& p, int64_t number, bool report) {
  if (p.n < 3) return false;
  const int s = p.surface < 0 ? -p.surface : p.surface;
  if (s < 1 || s > R.surfaceCount) {
    if (report) Warn("polygon %lld: surface number %d outside 1..%d", static_cast<long long>(number), p.surface, R.surfaceCount);
    return false;
  }
  for (int i = 0; i < p.n; ++i) {
    const uint16_t index = Get16(p.corners + 2 * static_cast<size_t>(i));
    if (index >= R.segment->vertexCount) {
      if (report) Warn("polygon %lld: point %u outside 0..%d", static_cast<long long>(number), index, R.segment->vertexCount - 1);
      return false;
    }
  }
  return true;
}

// Walks the POLS chunk: counts the triangles (and corners) or, with faces given, makes them.
bool WalkPolygons(Span s, int64_t* triangles, int64_t* corners, OV_Face* faces) {
  Polygon p{};
  int64_t number = 0, made = 0;
  std::vector<int> tris;
  std::vector<uint16_t> index;
  while (s.pos < s.end) {
    if (!ReadPolygon(s, p)) return false;
    if (p.surface < 0 && !SkipDetails(s)) return false;
    if (Usable(p, number, faces != nullptr)) {
      if (!faces) {
        *triangles += p.n - 2;
        *corners += p.n;
      } else {
        index.resize(static_cast<size_t>(p.n));
        for (int i = 0; i < p.n; ++i) index[static_cast<size_t>(i)] = Get16(p.corners + 2 * static_cast<size_t>(i));
        Triangulate(R.segment->vertices, index.data(), p.n, tris);
        const int s1 = (p.surface < 0 ? -p.surface : p.surface) - 1;
        const uint16_t material = static_cast<uint16_t>(R.surfaceMap[s1]);
        for (size_t t = 0; t < tris.size(); t += 3) {
          OV_Face& f = faces[made++];
          f.material = material;
          for (int k = 0; k < 3; ++k)
            f.vertices[k] = OV_VertexAt(R.segment->vertices, index[static_cast<size_t>(tris[t + static_cast<size_t>(k)])]);
        }
      }
    }
    ++number;
  }
  return true;
}

bool LLWO_ReadPolygons(Span s) {
  if (R.havePolygons) return Fail("more than one POLS chunk");
  if (!R.havePoints) return Fail("POLS chunk before PNTS");
  if (!R.haveSurfaces) return Fail("POLS chunk before SRFS");
  R.havePolygons = true;
  int64_t triangles = 0, corners = 0;
  if (!WalkPolygons(s, &triangles, &corners, nullptr)) return false;
  if (triangles > INT32_MAX) return Fail("too many polygons");
  OV_Segment* seg = R.segment;
  if (triangles > 0) {
    seg->faces = static_cast<OV_Face*>(std::calloc(static_cast<size_t>(triangles), sizeof(OV_Face)));
    if (!seg->faces) return Fail("out of memory for %lld faces", static_cast<long long>(triangles));
  }
  seg->faceCount = static_cast<int32_t>(triangles);
  // Ear clipping costs at most a few tests per corner in ordinary objects; a hostile file
  // of huge concave polygons must not take hours, so the work is capped.
  R.budget = (int64_t{1} << 24) + 64 * corners;
  return triangles == 0 || WalkPolygons(s, nullptr, nullptr, seg->faces);
}

bool LLWO_ReadSurface(Span s) {
  char name[kMaxString + 2];
  if (!LLWO_ReadString(s, name, "surface name in SURF")) return false;
  SurfaceIdentifier(name);
  const int number = OV_FindMaterial(name);  // upper-cased in place, as the record is renamed
  if (number < 0) return true;  // not a surface of the table: passed over
  OV_Material& m = OV_Materials[number];
  m = OV_Material{};
  OV_SetMaterialName(&m, name);
  m.renderMethod = 5;
  m.shades = 32;
  if (R.doubleSided.size() <= static_cast<size_t>(number)) R.doubleSided.resize(static_cast<size_t>(number) + 1);
  R.doubleSided[static_cast<size_t>(number)] = 0;
  int textureMode = 0;
  while (s.left() > 0) {
    if (s.left() < 6) return Fail("truncated sub-chunk in SURF %s", name);
    const size_t at = s.pos;
    const size_t length = Get16(at + 4);
    if (length > s.left() - 6) return Fail("truncated %s sub-chunk in SURF %s", IdText(at), name);
    Span body{at + 6, at + 6 + length};
    const char* id = reinterpret_cast<const char*>(&R.data[at]);
    if (std::memcmp(id, "COLR", 4) == 0) {
      if (length >= 3) {
        m.r = R.data[body.pos];
        m.g = R.data[body.pos + 1];
        m.b = R.data[body.pos + 2];
        m.a = 255.0f;
      }
    } else if (std::memcmp(id, "FLAG", 4) == 0) {
      // Bit 0x100 is a double-sided surface: its faces get drawn from behind as well.
      if (length >= 2) R.doubleSided[static_cast<size_t>(number)] = (Get16(body.pos) & 0x100) != 0;
    } else if (std::memcmp(id, "CTEX", 4) == 0 || std::memcmp(id, "DTEX", 4) == 0 ||
               std::memcmp(id, "STEX", 4) == 0 || std::memcmp(id, "TTEX", 4) == 0 ||
               std::memcmp(id, "BTEX", 4) == 0) {
      textureMode = 1;
    } else if (std::memcmp(id, "RTEX", 4) == 0) {
      textureMode = 2;
    } else if (std::memcmp(id, "TIMG", 4) == 0) {
      if (R.options & OV_LWO_NO_IMAGES) {
        OV_SetMaterialTexture(&m, 0);
      } else {
        char image[kMaxString + 2];
        Span text = body;
        // "(none)" is how the format says there is no image.
        if (LLWO_ReadString(text, image, "image name") && std::strcmp(image, "(none)") != 0) {
          // An image that another surface (or object) loaded already is shared.
          const int texture = OV_LoadOrFindTexture(image);
          if (texture >= 0) {
            OV_SetMaterialTexture(&m, texture);
            OV_SetRenderMethod(&m, 8);  // T_TEXTURED
            if (textureMode == 2) {
              OV_SetEnvironmentMap(&m, 1);
              OV_SetEnvironmentAxis(&m, 2);
            }
          }
        }
        LLWO_Error[0] = 0;  // a bad image name is no reason to drop the object
      }
    }
    s.pos = at + 6 + length + (length & 1);
    if (s.pos > s.end) s.pos = s.end;
  }
  return true;
}

bool LLWO_ReadChunks() {
  const size_t size = R.data.size();
  size_t pos = 12;
  while (pos < size) {
    if (size - pos < 8) return Fail("truncated chunk header at byte %zu", pos);
    const uint32_t length = Get32(pos + 4);
    if (length > size - pos - 8)
      return Fail("truncated %s chunk: %u bytes, %zu left in the file", IdText(pos), length, size - pos - 8);
    const Span body{pos + 8, pos + 8 + length};
    const char* id = reinterpret_cast<const char*>(&R.data[pos]);
    bool ok = true;
    if (std::memcmp(id, "PNTS", 4) == 0) ok = LLWO_ReadPoints(body);
    else if (std::memcmp(id, "SRFS", 4) == 0) ok = LLWO_ReadSurfaceNames(body);
    else if (std::memcmp(id, "POLS", 4) == 0) ok = LLWO_ReadPolygons(body);
    else if (std::memcmp(id, "SURF", 4) == 0) ok = LLWO_ReadSurface(body);
    if (!ok) return false;
    pos = body.end + (length & 1);
  }
  return true;
}

bool LLWO_File_Open(const char* name, int64_t* size) {
  switch (OV_OpenArchiveAware(name, size)) {
    case OV_OPEN_OK:
      Stream = OV_ArchiveFile;
      return true;
    case OV_OPEN_BAD_PASSWORD:
      OV_FatalError("Incorrect password", "LLWO_File_Open");
    default:
      return false;
  }
}

// Reads the opened object into memory (at most `size` bytes) and closes the stream, so the
// shared stream is free again for the texture loads that surfaces may make.
bool ReadWholeFile(int64_t size) {
  R.data.clear();
  std::vector<uint8_t>& d = R.data;
  while (size > 0) {
    const size_t step = size > (1 << 20) ? (1 << 20) : static_cast<size_t>(size);
    const size_t old = d.size();
    d.resize(old + step);
    const size_t got = std::fread(d.data() + old, 1, step, Stream);
    d.resize(old + got);
    size -= static_cast<int64_t>(got);
    if (got < step) break;
  }
  const bool error = std::ferror(Stream) != 0;
  if (OV_ArchiveFile == Stream) OV_CloseArchiveFile();
  else std::fclose(Stream);
  Stream = nullptr;
  return !error;
}

}  // namespace

uint16_t LLWO_Swap16(uint16_t value) { return jswap16(value); }
uint32_t LLWO_Swap32(uint32_t value) { return jswap32(value); }
float LLWO_SwapFloat(float value) { return std::bit_cast<float>(LLWO_Swap32(std::bit_cast<uint32_t>(value))); }

void LLWO_MakeIdentifier(char* s) {
  size_t start = 0;
  while (s[start] == ' ' || s[start] == '"') ++start;
  size_t len = std::strlen(s + start);
  std::memmove(s, s + start, len + 1);
  while (len > 0) {
    const unsigned char c = static_cast<unsigned char>(s[len - 1]);
    if (c < 0x20 || c > 0x7E || c == ' ' || c == '"') --len;
    else break;
  }
  s[len] = 0;
  if (s[0] >= '0' && s[0] <= '9') {
    std::memmove(s + 1, s, len + 1);
    s[0] = 'N';
    ++len;
  }
  for (size_t i = 0; i < len; ++i) {
    const char c = s[i];
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) s[i] = '_';  // bytes above 0x7E included
  }
}

OV_Model* OV_LoadLWO(const char* name, float scale, int32_t options) {
  LLWO_Error[0] = 0;
  LLWO_Warning[0] = 0;
  LLWO_WarningCount = 0;
  R.options = options;
  R.scale = scale;
  int64_t size = 0;
  if (!LLWO_File_Open(name, &size)) {
    Fail("%s", PL_FileReason(PL_FileFault::Unopened).c_str());
    return nullptr;
  }
  if (!ReadWholeFile(size)) {
    Fail("the file cannot be read");
    return nullptr;
  }
  if (R.data.size() >= 12 && std::memcmp(&R.data[0], "FORM", 4) == 0 && std::memcmp(&R.data[8], "LWO2", 4) == 0) {
    Fail("%s", LLWO_Lwo2Reason);
    return nullptr;
  }
  if (R.data.size() < 12 || std::memcmp(&R.data[0], "FORM", 4) != 0 || std::memcmp(&R.data[8], "LWOB", 4) != 0) {
    Fail("%s", PL_FileReason(PL_FileFault::NotA, "a LightWave object (no FORM LWOB header)").c_str());
    return nullptr;
  }
  // The FORM's length tells how much of the object was written: a file shorter than that
  // was cut off, and a part of the object would be taken for all of it.
  if (const uint32_t form = Get32(4); form > R.data.size() - 8) {
    Fail("truncated: the FORM holds %u bytes, the file only %zu after its header", form, R.data.size() - 8);
    return nullptr;
  }
  R.model = OV_AllocModel();
  R.segment = OV_AllocSegment();
  if (!R.model || !R.segment) {
    std::free(R.model);
    std::free(R.segment);
    Fail("out of memory");
    return nullptr;
  }
  R.model->segments = R.segment;
  R.model->segmentCount = 1;
  R.surfaceCount = 0;
  R.havePoints = R.haveSurfaces = R.havePolygons = false;
  R.doubleSided.clear();
  R.budget = 0;
  R.budgetWarned = false;
  const bool ok = LLWO_ReadChunks();
  OV_Model* model = R.model;
  R.data.clear();
  R.data.shrink_to_fit();
  R.model = nullptr;
  R.segment = nullptr;
  if (!ok) {
    OV_FreeModel(model);
    return nullptr;
  }
  OV_Segment& seg = model->segments[0];
  for (int32_t f = 0; f < seg.faceCount; ++f) {
    OV_Face& face = seg.faces[f];
    if (face.material < R.doubleSided.size() && R.doubleSided[face.material]) {
      face.backMaterial = face.material;
      face.flags |= OV_FACE_BACK;
    }
  }
  OV_SetFaceFlags(model, OV_FACE_FRONT, OV_FLAGS_SET);
  OV_FaceNormals(model);
  OV_VertexNormals(model);
  OV_ModelBounds(model);
  return model;
}
