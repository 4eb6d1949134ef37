// Start and user directories.
#include "platform/logs.h"
#include "shell/ov_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


int32_t OV_StartDrive = 0;
char OV_StartPath[_MAX_PATH] = {};
int32_t OV_UserDrive = 0;
char OV_UserPath[_MAX_PATH] = {};

namespace {

void CopyBounded(char* out, size_t size, const std::string& in) {
  const size_t n = std::min(in.size(), size - 1);
  std::memcpy(out, in.data(), n);
  out[n] = 0;
}

void LogCurrent(const char* what) {
  if (!(OV_ErrorFlags & 2)) return;
  char now[_MAX_PATH];
  OV_LogError(what, _getcwd(now, sizeof now) ? now : "");
}

}  // namespace

void OV_InitPaths(const char* programPath) {
  static char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(programPath ? programPath : "", drive, dir, fname, ext);
  if (drive[0]) {
    char c = drive[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    OV_StartDrive = c - 64;
  } else {
    OV_StartDrive = _getdrive();
  }

  std::string folder = dir;
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  // Run through the search path the name has no folder: the program's own folder is where
  // its resources are.
  if (folder.empty() && !drive[0]) folder = PL_ProgramFolder();

  char cwd[_MAX_PATH];
  const bool haveCwd = _getcwd(cwd, sizeof cwd) != nullptr;
  // A relative folder is taken from the folder current now, so that switching to it works
  // from wherever the program has gone since.
  const bool rooted = !folder.empty() && (folder[0] == '/' || folder[0] == '\\');
  if (!folder.empty() && !rooted && !drive[0] && haveCwd) folder = std::string(cwd) + "/" + folder;
  CopyBounded(OV_StartPath, sizeof OV_StartPath, folder);

  OV_UserDrive = _getdrive();
  CopyBounded(OV_UserPath, sizeof OV_UserPath, haveCwd ? cwd : "");

  if (OV_ErrorFlags & 2) {
    OV_LogError("Start Path", OV_StartPath);
    OV_LogError("User Path", OV_UserPath);
  }
}

void OV_SwitchToStartPath() {
  _chdrive(OV_StartDrive);
  if (OV_StartPath[0]) _chdir(OV_StartPath);
  LogCurrent("Start Switched path");
}

void OV_SwitchToUserPath() {
  _chdrive(OV_UserDrive);
  if (OV_UserPath[0]) _chdir(OV_UserPath);
  LogCurrent("User Switched path");
}

void OV_ExitWithMessage(const char* text) {
  if (!text) text = "";
  OV_Trace("%s", text);
  std::printf("%s\n", text);
  std::fflush(stdout);
  std::exit(1);
}
