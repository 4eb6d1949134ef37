/*
 * Opens the files the program loads, either straight from disk or, once an archive name is set, as
 * a slice of that archive found by name. OV_SetArchive walks the archive's directory once into a
 * linked list headed by a zeroed node. OV_OpenArchiveAware then reopens the archive, rereads its
 * header, finds the entry, seeks to it and checks the password, leaving OV_ArchiveFile at the
 * entry's data. The header's seed restarts the shared OV_ArchiveStep state before each name and
 * before the password is decoded. A missing archive at load, a short header there, or a name
 * absent from the directory ends the process; OV_OpenFailure rebuilds a reason after a failed
 * open.
 */
#include "shell/ov_archive.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_reasons.h"
#include "platform/files.h"
#include "platform/logs.h"
#include "shell/ov_names.h"

// Joined to relative names with nothing between; OV_OpenFailure drops its last character when
// naming the folder.
std::string OV_SecondFolder;
char* OV_ArchiveName = nullptr;
FILE* OV_ArchiveFile = nullptr;
int16_t OV_ArchiveFound = 0;
// Data offset and size of the entry last found, or last read by the directory walk.
int64_t OV_ArchiveOffset = 0;
int64_t OV_ArchiveSize = 0;
// Only its first 15 bytes are compared, uppercased, by OV_CheckArchivePassword.
char OV_ArchivePassword[16] = {};

// Head node carries no entry; lookups and appends start from its next.
OV_ArchiveEntry* OV_ArchiveDirectory = nullptr;
int32_t OV_ArchiveSeed = 0;
int32_t OV_ArchiveState = 0;
// Fifteen header bytes, still encoded, then a terminator.
uint8_t OV_ArchiveKeptPassword[16] = {};

namespace {

// Last node of the directory, so that appending stays linear on archives with many entries.
OV_ArchiveEntry* g_tail = nullptr;

// Restores the read position, so a caller can read from where it was; -1 on any failed seek or
// tell.
int64_t FileLength(FILE* f) {
  const off_t here = ftello(f);
  if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
  const off_t end = ftello(f);
  if (fseeko(f, here, SEEK_SET) != 0) return -1;
  return end;
}

// Opens a file for reading. A folder opens on Linux but reads as nothing: it is refused here
// (errno EISDIR), so every loader sees it as a file that does not open.
FILE* OpenForReading(const char* name) {
  FILE* f = PL_fopen(name, "rb");
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

// Missing (and not merely unreadable) where the name leads from the working folder.
bool MissingHere(const char* name) {
  struct stat st;
  // errno is read only after stat fails; any other error counts as present, so the second folder
  // is not tried for it.
  return stat(PL_ResolvePath(name).c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The name in the second folder, when one is set and the name is relative; else empty.
std::string InSecondFolder(const char* name) {
  // A leading slash or backslash, or a drive letter such as "C:x", marks a name as absolute.
  if (OV_SecondFolder.empty() || !*name || name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'))
    return "";
  return OV_SecondFolder + name;
}

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

[[noreturn]] void ExitMissing(const char* what, const char* name) {
  std::fprintf(stderr, "%s: %s\n", what, name);
  std::exit(1);
}

}  // namespace

// Each call advances the shared state, so a result depends on how many calls followed the last
// reset to the seed.
int32_t OV_ArchiveRandom() { return OV_ArchiveStep(OV_ArchiveState); }

void OV_SetArchive(const char* name) {
  std::free(OV_ArchiveName);
  OV_ArchiveName = nullptr;
  if (!name) return;
  OV_ArchiveName = strdup(name);
  if (!OV_ArchiveName) std::exit(1);
  // The old directory is freed, and g_tail with it, so the new archive's entries replace it.
  if (OV_ArchiveDirectory) {
    OV_FreeArchiveDirectory(OV_ArchiveDirectory);
    OV_ArchiveDirectory = nullptr;
    g_tail = nullptr;
  }
  OV_LoadArchiveDirectory();
}

int OV_LoadArchiveDirectory() {
  if (!OV_ArchiveName) return 0;
  OV_ArchiveFile = PL_fopen(OV_ArchiveName, "rb");
  if (!OV_ArchiveFile) ExitMissing("Cannot open archive", OV_ArchiveName);
  if (!OV_ReadArchiveHeader()) {
    OV_CloseArchiveFile();
    ExitMissing("Not an archive (short header)", OV_ArchiveName);
  }
  OV_ReadArchiveDirectory();
  OV_CloseArchiveFile();
  return 1;
}

bool OV_ReadArchiveHeader() {
  uint8_t header[OV_ARCHIVE_HEADER_SIZE];
  if (!OV_ArchiveFile || std::fread(header, 1, sizeof header, OV_ArchiveFile) != sizeof header) return false;
  // Seed at header bytes 2..5, little-endian; encoded password at bytes 6..20.
  OV_ArchiveSeed = static_cast<int32_t>(ReadU32(header + 2));
  OV_ArchiveState = OV_ArchiveSeed;
  std::memcpy(OV_ArchiveKeptPassword, header + 6, 15);
  OV_ArchiveKeptPassword[15] = 0;
  return true;
}

void OV_ReadArchiveDirectory() {
  if (!OV_ArchiveDirectory) {
    OV_ArchiveDirectory = static_cast<OV_ArchiveEntry*>(std::calloc(1, sizeof(OV_ArchiveEntry)));
    if (!OV_ArchiveDirectory) std::exit(1);
    g_tail = OV_ArchiveDirectory;
  }
  const int64_t length = FileLength(OV_ArchiveFile);
  if (length < 0) return;
  // Every step moves at least one entry header forward and nothing is listed past the end of
  // the file, so the walk ends on any bytes.
  int64_t p = OV_ARCHIVE_HEADER_SIZE;
  while (p + OV_ARCHIVE_ENTRY_HEADER_SIZE <= length) {
    // Reset per entry, so each name decodes from the seed whatever came before.
    OV_ArchiveState = OV_ArchiveSeed;
    uint8_t entry[OV_ARCHIVE_ENTRY_HEADER_SIZE];
    if (fseeko(OV_ArchiveFile, p, SEEK_SET) != 0 ||
        std::fread(entry, 1, sizeof entry, OV_ArchiveFile) != sizeof entry)
      break;
    const int64_t d = p + OV_ARCHIVE_ENTRY_HEADER_SIZE;
    const int64_t size = ReadU32(entry + 15);
    // For example, length 100, data at 90 and size 20: 20 > 10, and the walk stops there.
    if (size > length - d) {
      OV_Trace("Archive entry at %lld runs past the end of the file", static_cast<long long>(p));
      break;
    }
    // Lengths outside 0..12 are outside the format: cut to what the name field holds.
    int n = static_cast<int8_t>(entry[0]);
    if (n < 0) n = 0;
    if (n > OV_ARCHIVE_NAME_MAX) n = OV_ARCHIVE_NAME_MAX;
    char name[OV_ARCHIVE_NAME_MAX + 1];
    for (int i = 0; i < n; ++i) {
      const int offset = OV_ArchiveRandom();
      // Each stored byte less the next step value, uppercased so lookups ignore case.
      name[i] = OV_UpperAscii(static_cast<char>(static_cast<uint8_t>(entry[1 + i] - offset)));
    }
    name[n] = 0;
    OV_ArchiveOffset = d;
    OV_ArchiveSize = size;
    OV_AddArchiveEntry(name, d, size);
    // The next entry header follows this entry's data directly.
    p = d + size;
  }
}

void OV_AddArchiveEntry(const char* name, int64_t offset, int64_t size) {
  OV_ArchiveEntry* node = static_cast<OV_ArchiveEntry*>(std::calloc(1, sizeof(OV_ArchiveEntry)));
  if (!node) std::exit(1);
  std::strncpy(node->name, name, OV_ARCHIVE_NAME_MAX);
  node->name[OV_ARCHIVE_NAME_MAX] = 0;
  node->offset = offset;
  node->size = size;
  node->next = nullptr;
  if (!OV_ArchiveDirectory) {
    OV_ArchiveDirectory = static_cast<OV_ArchiveEntry*>(std::calloc(1, sizeof(OV_ArchiveEntry)));
    if (!OV_ArchiveDirectory) std::exit(1);
    g_tail = OV_ArchiveDirectory;
  }
  // A null tail after a free is found again by walking the list.
  if (!g_tail) {
    g_tail = OV_ArchiveDirectory;
    while (g_tail->next) g_tail = g_tail->next;
  }
  g_tail->next = node;
  g_tail = node;
}

void OV_FreeArchiveDirectory(OV_ArchiveEntry* node) {
  // Iterative: a long list must not exhaust the stack.
  while (node) {
    OV_ArchiveEntry* next = node->next;
    // Clearing it makes the next append walk to the real end.
    if (node == g_tail) g_tail = nullptr;
    std::free(node);
    node = next;
  }
}

// Case is ignored, and a name that is not found exits with status 1, so a return always means
// OV_ArchiveFound is 1.
void OV_FindArchiveEntry(const char* name) {
  std::string wanted = name ? name : "";
  for (char& c : wanted) c = OV_UpperAscii(c);
  const OV_ArchiveEntry* node = OV_ArchiveDirectory ? OV_ArchiveDirectory->next : nullptr;
  for (; node; node = node->next) {
    if (wanted == node->name) {
      OV_ArchiveFound = 1;
      OV_ArchiveOffset = node->offset;
      OV_ArchiveSize = node->size;
      return;
    }
  }
  OV_ArchiveFound = 0;
  std::fprintf(stderr, "Not in archive %s: %s\n", OV_ArchiveName ? OV_ArchiveName : "(none)", wanted.c_str());
  std::exit(1);
}

void OV_FindArchiveEntry(char* name) {
  // Uppercases the caller's own buffer.
  if (name) OV_UpperInPlace(name);
  OV_FindArchiveEntry(static_cast<const char*>(name));
}

int16_t OV_FieldNotBlank(const char* field) {
  // The field must hold at least 16 bytes.
  for (int i = 0; i < 16; ++i)
    if (field[i] != ' ') return 1;
  return 0;
}

int16_t OV_CheckArchivePassword(const char* supplied) {
  // The decoded bytes stay in this frame and are never traced.
  OV_ArchiveState = OV_ArchiveSeed;
  char decoded[16];
  for (int i = 0; i < 16; ++i)
    decoded[i] = static_cast<char>(static_cast<uint8_t>(OV_ArchiveKeptPassword[i] - OV_ArchiveRandom()));
  // A blank stored password, or one that starts with a space, accepts anything.
  if (!OV_FieldNotBlank(decoded) || decoded[0] == ' ') return 1;
  if (!supplied) supplied = "";
  int16_t result = 1;
  bool ended = false;  // past the supplied string's terminator every further byte reads as 0
  // The comparison stops once the next stored byte is a space. With stored "AB" then spaces, "ab"
  // and "abc" both match (the third byte is never checked), while "a" fails at i = 1, where 0
  // differs from 'B'.
  for (int i = 0; i < 15; ++i) {
    const char s = ended ? 0 : OV_UpperAscii(supplied[i]);
    if (s == 0) ended = true;
    if (s != decoded[i]) result = 0;
    if (decoded[i + 1] == ' ') break;
  }
  return result;
}

// With an archive, size is the entry's size and the file stands at its data; without one, size is
// the whole file and the file stands at its start.
OV_OpenStatus OV_OpenArchiveAware(const char* name, int64_t* size) {
  if (size) *size = 0;
  if (!name) return OV_OPEN_FAILED;
  if (OV_ArchiveName) {
    OV_ArchiveFile = OpenForReading(OV_ArchiveName);
    if (!OV_ArchiveFile) return OV_OPEN_FAILED;
    if (!OV_ReadArchiveHeader()) {
      OV_CloseArchiveFile();
      return OV_OPEN_FAILED;
    }
    OV_FindArchiveEntry(name);
    if (fseeko(OV_ArchiveFile, OV_ArchiveOffset, SEEK_SET) != 0) {
      OV_CloseArchiveFile();
      return OV_OPEN_FAILED;
    }
    // A wrong password closes the archive, so OV_ArchiveFile is null afterwards.
    if (!OV_CheckArchivePassword(OV_ArchivePassword)) {
      OV_CloseArchiveFile();
      return OV_OPEN_BAD_PASSWORD;
    }
    if (size) *size = OV_ArchiveSize;
    return OV_OPEN_OK;
  }
  OV_ArchiveFile = OpenForReading(name);
  // The second folder is tried only for a name that is missing here, not one that exists but does
  // not open.
  if (!OV_ArchiveFile && MissingHere(name)) {
    const std::string beside = InSecondFolder(name);
    if (!beside.empty()) OV_ArchiveFile = OpenForReading(beside.c_str());
  }
  if (!OV_ArchiveFile) return OV_OPEN_FAILED;
  if (size) {
    const int64_t length = FileLength(OV_ArchiveFile);
    if (length < 0) {
      OV_CloseArchiveFile();
      return OV_OPEN_FAILED;
    }
    *size = length;
  }
  return OV_OPEN_OK;
}

std::string OV_OpenFailure(const char* name) {
  // With an archive set, every reason concerns the archive, not the entry.
  const char* file = OV_ArchiveName ? OV_ArchiveName : name;
  if (!file) return "no file name";
  if (!OV_ArchiveName && MissingHere(name)) {
    const std::string beside = InSecondFolder(name);
    if (!beside.empty()) {
      const std::string there = OV_SecondFolder.substr(0, OV_SecondFolder.size() - 1);
      // The copy beside exists, so the recursive call passes this branch and reports why it did
      // not open.
      if (!MissingHere(beside.c_str()))
        return OV_OpenFailure(beside.c_str()) + " beside the model in " + there;
      char here[4096];
      return PL_FileReason(PL_FileFault::Missing) + " in the working folder " + (getcwd(here, sizeof here) ? here : ".") +
             " and beside the model in " + there;
    }
  }
  const std::string what = OV_ArchiveName ? std::string("the archive ") + OV_ArchiveName + " is " : "";
  struct stat st;
  if (stat(PL_ResolvePath(file).c_str(), &st) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return what + PL_FileReason(PL_FileFault::Missing);
    return what + PL_FileReason(PL_FileFault::Unreachable, std::strerror(error));
  }
  if (S_ISDIR(st.st_mode)) return what + PL_FileReason(PL_FileFault::Folder);
  // Opened again only to recover errno for the reason; the detail is empty when it opens.
  FILE* f = PL_fopen(file, "rb");
  const int error = f ? 0 : errno;
  if (f) std::fclose(f);
  return what + PL_FileReason(PL_FileFault::Unreadable, error ? std::strerror(error) : "");
}

void OV_CloseArchiveFile() {
  // It may be called again: the handle is cleared after closing.
  if (OV_ArchiveFile) std::fclose(OV_ArchiveFile);
  OV_ArchiveFile = nullptr;
}
