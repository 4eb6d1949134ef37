// The OpenGL context of the Direct3D device: EGL on Mesa's surfaceless platform (no display,
// no window), desktop OpenGL 3.3 core. One context for the process, made on first use.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/d3d_gl.h"

namespace {

// Holds the process's EGL state. Because tried makes Make run at most once, a failure is final for
// the life of the process, and failure keeps the message of the step that stopped it.
struct Context {
  bool tried = false;
  // Set by PL_SetOpenGLDisabled and read only in Make, so it has an effect only before the first
  // PL_GLMakeCurrent.
  bool disabled = false;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  std::string failure;
  std::string renderer;
};

Context& C() {
  static Context c;
  return c;
}

// Records the step together with the pending EGL error code and returns false, so that each step
// of Make can end with return Fail(...).
bool Fail(const char* step) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04X)", step, static_cast<unsigned>(eglGetError()));
  C().failure = buf;
  return false;
}

bool Make() {
  Context& c = C();
  if (c.disabled) {
    c.failure = "OpenGL switched off";
    return false;
  }
  // Client extensions are queried on EGL_NO_DISPLAY; without the surfaceless platform no display
  // can be had at all.
  const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!ext || std::string(ext).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
    // Clears any error the query left, so that it is not reported by a later Fail.
    eglGetError();
    c.failure = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
    return false;
  }
  auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getDisplay) return Fail("eglGetProcAddress(eglGetPlatformDisplayEXT)");
  c.display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (c.display == EGL_NO_DISPLAY) return Fail("eglGetPlatformDisplayEXT");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(c.display, &major, &minor)) return Fail("eglInitialize");
  if (!eglBindAPI(EGL_OPENGL_API)) return Fail("eglBindAPI(EGL_OPENGL_API)");
  // A surface type of 0 asks for a config that needs no surface, since the context is only ever
  // made current with EGL_NO_SURFACE.
  const EGLint configAttrs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (!eglChooseConfig(c.display, configAttrs, &config, 1, &configs)) return Fail("eglChooseConfig");
  const EGLint contextAttrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
  // When no config matched (configs is 0), the context is created without a config.
  c.context = eglCreateContext(c.display, configs > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttrs);
  if (c.context == EGL_NO_CONTEXT) return Fail("eglCreateContext(OpenGL 3.3 core)");
  if (!eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context)) return Fail("eglMakeCurrent");
  // glGetString needs a current context, so this comes after eglMakeCurrent; a null answer is
  // stored as "?".
  const GLubyte* r = glGetString(GL_RENDERER);
  c.renderer = r ? reinterpret_cast<const char*>(r) : "?";
  return true;
}

}  // namespace

bool PL_GLMakeCurrent() {
  Context& c = C();
  if (!c.tried) {
    c.tried = true;
    if (!Make()) {
      std::fprintf(stderr, "Direct3D: no OpenGL device (%s); only the software emulation device is offered\n",
                   c.failure.c_str());
      // Make can fail after eglCreateContext succeeded; clearing the handle makes this call and
      // every later one answer false.
      c.context = EGL_NO_CONTEXT;
    }
  }
  // This is the answer for every call after a failed first attempt.
  if (c.context == EGL_NO_CONTEXT) return false;
  // Another part of the program may have made its own context current.
  if (eglGetCurrentContext() != c.context) return eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context);
  return true;
}

// It also makes the context current, and on the first call it creates it.
bool PL_OpenGLAvailable() { return PL_GLMakeCurrent(); }

void PL_SetOpenGLDisabled(bool disabled) { C().disabled = disabled; }

const char* PL_OpenGLFailure() { return C().failure.c_str(); }

const char* PL_OpenGLRenderer() { return C().renderer.c_str(); }
