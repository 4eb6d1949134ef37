// The two copies of a surface that a Direct3D device uses: the memory (the page that Lock,
// Blt, Flip and screenshots see) and the OpenGL image (what the device draws into or samples).
// One of them is current at a time; this file is the only place that moves pixels between
// them, and only when the other copy is the newer one.
#include <cstring>
#include <vector>

#include "platform/d3d_gl.h"

bool PL_D3DPending = false;

namespace {

// The read framebuffer that reads a render target's image back.
GLuint ReadFramebuffer() {
  static GLuint fbo = 0;
  if (!fbo) glGenFramebuffers(1, &fbo);
  return fbo;
}

bool IsRgb565(const PlSurface* s) {
  return s->bytesPerPixel == 2 && (s->format.dwFlags & DDPF_RGB) && s->format.dwRBitMask == 0xF800 &&
         s->format.dwGBitMask == 0x07E0 && s->format.dwBBitMask == 0x001F;
}

void ReadBack(PlSurface* s, PlSurfaceImage* im) {
  if (!PL_GLMakeCurrent() || !im->color || !s->page) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, ReadFramebuffer());
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, im->color, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 2);
  glPixelStorei(GL_PACK_ROW_LENGTH, s->pitch / 2);
  glReadPixels(0, 0, s->width, s->height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, s->page->data());
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  ++PL_D3DStatsRef().readbacks;
}

void UploadTarget(PlSurface* s, PlSurfaceImage* im) {
  glBindTexture(GL_TEXTURE_2D, im->color);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, s->pitch / 2);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s->width, s->height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, s->page->data());
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// A texture's texels as RGBA8 and its colour-key mask; false for a format the device does
// not sample (only 8-bit palettised and 16-bit RGB surfaces are textures).
bool ConvertTexels(const PlSurface* s, std::vector<uint8_t>& rgba, std::vector<uint8_t>& mask, bool* hasAlpha) {
  const int w = s->width, h = s->height;
  rgba.resize(static_cast<size_t>(w) * h * 4);
  mask.assign(static_cast<size_t>(w) * h, 0);
  const bool keyed = s->srcKeySet;
  const DWORD lo = s->srcKey.dwColorSpaceLowValue, hi = s->srcKey.dwColorSpaceHighValue;
  uint8_t* out = rgba.data();
  if (s->bytesPerPixel == 1 && (s->format.dwFlags & DDPF_PALETTEINDEXED8)) {
    *hasAlpha = false;
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = s->Row(y);
      for (int x = 0; x < w; ++x, out += 4) {
        const uint8_t i = row[x];
        if (s->palette) {
          const PALETTEENTRY& e = s->palette->entries[i];
          out[0] = e.peRed;
          out[1] = e.peGreen;
          out[2] = e.peBlue;
        } else {
          out[0] = out[1] = out[2] = i;
        }
        out[3] = 255;
        if (keyed && i >= lo && i <= hi) mask[static_cast<size_t>(y) * w + x] = 255;
      }
    }
    return true;
  }
  if (s->bytesPerPixel != 2 || !(s->format.dwFlags & DDPF_RGB)) return false;
  *hasAlpha = (s->format.dwFlags & DDPF_ALPHAPIXELS) && s->format.dwRGBAlphaBitMask;
  const pldd::Channel r(s->format.dwRBitMask), g(s->format.dwGBitMask), b(s->format.dwBBitMask),
      a(*hasAlpha ? s->format.dwRGBAlphaBitMask : 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = s->Row(y);
    for (int x = 0; x < w; ++x, out += 4) {
      const DWORD v = pldd::ReadPixel(row + static_cast<size_t>(x) * 2, 2);
      out[0] = r.Widen(v);
      out[1] = g.Widen(v);
      out[2] = b.Widen(v);
      out[3] = *hasAlpha ? a.Widen(v) : 255;
      if (keyed && v >= lo && v <= hi) mask[static_cast<size_t>(y) * w + x] = 255;
    }
  }
  return true;
}

void NewTexture(GLuint* id) {
  glGenTextures(1, id);
  glBindTexture(GL_TEXTURE_2D, *id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

bool UploadTexture(PlSurface* s, PlSurfaceImage* im) {
  std::vector<uint8_t> rgba, mask;
  bool hasAlpha = false;
  if (!ConvertTexels(s, rgba, mask, &hasAlpha)) return false;
  if (!im->color) NewTexture(&im->color);
  if (!im->mask) NewTexture(&im->mask);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, im->color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s->width, s->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, im->mask);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, s->width, s->height, 0, GL_RED, GL_UNSIGNED_BYTE, mask.data());
  im->hasAlpha = hasAlpha;
  im->keyed = s->srcKeySet;
  return true;
}

}  // namespace

PlSurfaceImage* PL_SurfaceImageOf(PlSurface* s) {
  if (!s->image) {
    s->image = new PlSurfaceImage;
    s->image->width = s->width;
    s->image->height = s->height;
  }
  return s->image;
}

PlSurfaceImage* PL_SurfaceImageForDraw(PlSurface* s, bool target) {
  if (!pldd::Live(s) || !s->page || !PL_GLMakeCurrent()) return nullptr;
  PlSurfaceImage* im = PL_SurfaceImageOf(s);
  if (target) {
    if (!IsRgb565(s)) return nullptr;
    if (!im->color) {
      NewTexture(&im->color);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, s->width, s->height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
      im->state = PlSurfaceImage::kMemoryNewer;
    }
    im->target = true;
    if (im->state == PlSurfaceImage::kMemoryNewer) {
      UploadTarget(s, im);
      ++PL_D3DStatsRef().uploads;
      im->state = PlSurfaceImage::kSame;
    }
    return im;
  }
  if (im->target) return nullptr;  // a page is not sampled while a device draws on it
  if (im->state == PlSurfaceImage::kMemoryNewer || !im->color) {
    if (!UploadTexture(s, im)) return nullptr;
    ++PL_D3DStatsRef().uploads;
    im->state = PlSurfaceImage::kSame;
  }
  return im;
}

void PL_SurfaceImageDrawn(PlSurface* s) {
  if (s->image) s->image->state = PlSurfaceImage::kImageNewer;
}

void PL_SurfaceSyncMemory(PlSurface* s) {
  if (PL_D3DPending) PL_D3DFlushAll();
  PlSurfaceImage* im = s->image;
  if (!im || im->state != PlSurfaceImage::kImageNewer) return;
  ReadBack(s, im);
  im->state = PlSurfaceImage::kSame;
}

void PL_SurfaceMarkWritten(PlSurface* s) { s->image->state = PlSurfaceImage::kMemoryNewer; }

void PL_SurfaceImageGone(PlSurface* s) {
  if (PL_D3DPending) PL_D3DFlushAll();  // triangles that still use it
  PlSurfaceImage* im = s->image;
  s->image = nullptr;
  PL_D3DTextureGone(s, im);
  if (PL_GLMakeCurrent()) {
    if (im->color) glDeleteTextures(1, &im->color);
    if (im->mask) glDeleteTextures(1, &im->mask);
  }
  delete im;
}
