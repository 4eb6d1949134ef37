// The choice of back end, made once on first use, and the failure injection every module of
// the layer consults.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/headless.h"

namespace {

PlBackend* g_backend = nullptr;
std::string g_requested;  // PL_SelectBackend's choice, before the environment's
int g_failures[PL_FAILURE_COUNT] = {};

const char* const kBackendNames[] = {"sdl", "headless"};

// The back end's own name for `name` (case ignored), or null when there is none.
const char* KnownBackend(const char* name) {
  for (const char* known : kBackendNames)
    if (::strcasecmp(name, known) == 0) return known;
  return nullptr;
}

// ORVANE_BACKEND's choice; empty when it is unset or empty. A value that names no back end
// ends the program: running some other back end than asked for would hide the mistake.
std::string RequestedByEnvironment() {
  const char* env = std::getenv("ORVANE_BACKEND");
  if (!env || !*env) return {};
  if (const char* known = KnownBackend(env)) return known;
  std::fprintf(stderr,
               "ORVANE_BACKEND=%s names no back end: use sdl (a window) or headless (no window), "
               "or leave it unset to take SDL when a display is there\n",
               env);
  std::exit(1);
}

PlBackend* Choose() {
  const std::string env = RequestedByEnvironment();
  const std::string want = g_requested.empty() ? env : g_requested;
  PlBackend* b = nullptr;
  if (want == "headless") {
    b = PL_CreateHeadlessBackend();
  } else if (want == "sdl") {
    b = PL_CreateSdlBackend();
    if (!b) std::fprintf(stderr, "Using the headless back end instead of SDL\n");
  } else {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (wl && *wl)) b = PL_CreateSdlBackend();
  }
  if (!b) b = PL_CreateHeadlessBackend();

  if (const char* path = std::getenv("ORVANE_SCRIPT"); path && *path) {
    std::string error;
    if (!PL_ScriptLoadFile(path, &error)) {
      std::fprintf(stderr, "ORVANE_SCRIPT %s: %s\n", path, error.c_str());
      std::exit(1);
    }
  }
  return b;
}

}  // namespace

PlBackend& PL_Backend() {
  if (!g_backend) g_backend = Choose();
  return *g_backend;
}

bool PL_HeadlessForced() {
  const char* env = std::getenv("ORVANE_BACKEND");
  return env && ::strcasecmp(env, "headless") == 0;
}

const char* PL_BackendName() { return PL_Backend().Name(); }

const char* PL_NoInputReason() {
  if (PL_Backend().Visible() || PL_ScriptGiven()) return nullptr;
  return "there is no display and no input script (ORVANE_SCRIPT)";
}

bool PL_SelectBackend(const char* name) {
  if (g_backend || !name) return false;
  const char* known = KnownBackend(name);
  if (!known) return false;
  g_requested = known;
  return true;
}

void PL_InjectFailure(PlFailure which, int count) {
  if (which >= 0 && which < PL_FAILURE_COUNT) g_failures[which] = count > 0 ? count : 0;
}

bool PL_ShouldFail(PlFailure which) {
  if (which < 0 || which >= PL_FAILURE_COUNT || g_failures[which] <= 0) return false;
  --g_failures[which];
  return true;
}
