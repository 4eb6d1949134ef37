/*
 * Maps a name from data files onto the file system: an existing name is kept, else `\` and a drive
 * letter are normalized, then each component that does not exist is replaced by a case-insensitive
 * match from its folder's listing. PL_fopen opens whatever that mapping gives.
 */
#include "platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <vector>

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Finds an entry of `folder` equal to `component` ignoring ASCII case; empty when none.
std::string MatchInFolder(const std::string& folder, const std::string& component) {
  // An empty folder is the start of a relative walk, so the current directory is listed.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string found;
  while (dirent* e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, component.c_str()) == 0) {
      found = e->d_name;
      // When several entries differ only in case, the last one listed wins unless the exact
      // spelling is met.
      if (found == component) break;  // an exact match wins over a case variant
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string PL_ResolvePath(const char* name) {
  if (!name) return {};
  std::string path = name;
  if (path.empty() || Exists(path)) return path;

  for (char& c : path)
    if (c == '\\') c = '/';
  // "C:\Data\a.pcx" becomes "/Data/a.pcx", so a drive-rooted name is then taken from the root.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    path.erase(0, 2);
  if (path.empty() || Exists(path)) return path;

  // Walk the components, resolving each against the folder built so far.
  std::string result;
  size_t pos = 0;
  if (path[0] == '/') {
    result = "/";
    pos = 1;
  }
  bool resolving = true;
  // `<=` lets the text after the last slash be a component; pos = end + 1 then passes the end.
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(pos, end - pos);
    if (!component.empty()) {
      std::string next = component;
      // Once one component finds no match, resolving stays off and every later component is kept
      // as given.
      if (resolving && component != "." && component != "..") {
        const std::string candidate = result + component;
        if (!Exists(candidate)) {
          const std::string match = MatchInFolder(result, component);
          if (!match.empty())
            next = match;
          else
            resolving = false;  // nothing below a missing folder can be matched
        }
      }
      result += next;
      if (end < path.size()) result += '/';
    } else if (end < path.size() && !result.empty() && result.back() != '/') {
      result += '/';
    }
    pos = end + 1;
  }
  return result;
}

FILE* PL_fopen(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  const std::string resolved = PL_ResolvePath(name);
  // Empty only for an empty name or one that was nothing but a drive letter.
  if (resolved.empty()) return nullptr;
  return std::fopen(resolved.c_str(), mode);
}
