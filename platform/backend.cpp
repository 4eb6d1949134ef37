// The choice of back end, made once on first use, and the failure injection every module of
// the layer consults.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/display_reach.h"
#include "platform/headless.h"

namespace {

PlBackend* g_backend = nullptr;
std::string g_requested;    // PL_SelectBackend's choice, before the environment's
std::string g_environment;  // ORVANE_BACKEND's, read once by the choice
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

// Why the program cannot be driven when no window is shown and no script drives it
// (PL_NoInputReason), as the choice of back end found it.
std::string g_noInput = "there is no display and no input script (ORVANE_SCRIPT)";

// SDL asked for: kept even on a video driver that shows nothing (tests and programs that set
// no display mode run there), but said so, and why.
PlBackend* ForcedSdl() {
  PlBackend* b = PL_CreateSdlBackend();
  if (!b) {
    std::fprintf(stderr, "Using the headless back end instead of SDL\n");
    return nullptr;
  }
  if (b->Visible()) return b;
  const std::string driver = PL_SdlVideoDriver();
  const std::string why = PL_DisplayProblem();
  std::fprintf(stderr, "SDL runs on its \"%s\" video driver: %s%snothing will be shown\n", driver.c_str(), why.c_str(),
               why.empty() ? "" : ", ");
  // Such a window takes only the script's answers: with or without a script nobody can work in it.
  if (PL_ScriptGiven())
    g_noInput =
        "SDL shows nothing on its \"" + driver + "\" video driver and takes only the answers of the input script";
  return b;
}

// SDL where the environment names a display; null, with the reason on standard error, where
// that display cannot be reached and SDL would fall back on a driver that shows nothing, on
// which a program would wait for a person who cannot reach it.
PlBackend* SdlOnADisplay() {
  PlBackend* b = PL_CreateSdlBackend();
  if (b && b->Visible()) return b;
  std::string why = PL_DisplayProblem();
  if (why.empty())
    why = b ? "SDL runs on its \"" + std::string(PL_SdlVideoDriver()) + "\" video driver, which shows nothing"
            : "SDL's video could not start";
  std::fprintf(stderr, "%s: running headless\n", why.c_str());
  delete b;
  return nullptr;
}

void LoadScript() {
  const char* path = std::getenv("ORVANE_SCRIPT");
  if (!path || !*path) return;
  std::string error;
  if (!PL_ScriptLoadFile(path, &error)) {
    std::fprintf(stderr, "ORVANE_SCRIPT %s: %s\n", path, error.c_str());
    std::exit(1);
  }
}

PlBackend* Choose() {
  g_environment = RequestedByEnvironment();
  const std::string& env = g_environment;
  const std::string want = g_requested.empty() ? env : g_requested;
  // The script first: whether one drives the program decides what an invisible SDL means.
  LoadScript();
  PlBackend* b = nullptr;
  if (want == "headless") {
    if (env == "headless")
      g_noInput = "the headless back end was asked for (ORVANE_BACKEND=headless) and there is no input script "
                  "(ORVANE_SCRIPT)";
  } else if (want == "sdl") {
    b = ForcedSdl();
  } else if (PL_DisplayNamed()) {
    b = SdlOnADisplay();
  }
  if (!b) b = PL_CreateHeadlessBackend();
  return b;
}

}  // namespace

PlBackend& PL_Backend() {
  if (!g_backend) g_backend = Choose();
  return *g_backend;
}

bool PL_HeadlessForced() {
  PL_Backend();  // the choice reads ORVANE_BACKEND
  return g_environment == "headless";
}

const char* PL_BackendName() { return PL_Backend().Name(); }

const char* PL_NoInputReason() {
  const PlBackend& b = PL_Backend();
  if (b.Visible() || (b.Headless() && PL_ScriptGiven())) return nullptr;
  return g_noInput.c_str();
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
