// A file replaced whole or not at all. The new content is written beside the file under a
// temporary name and renamed over it only when every byte was written, synced and closed;
// otherwise the old file stays as it was. The new file keeps the old one's permissions, and
// its owner and group where the system allows it. While it is written, a signal that ends the
// program (TERM, INT, HUP, at their default action) removes the temporary file first, and a
// write beyond the file-size limit fails ("File too large") instead of ending the program; a
// signal the program ignores (as under nohup) or handles itself stays as it is.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// What a replacement that failed left at the name.
enum PL_Left {
  PL_OLD_FILE_KEPT,     // the file that was there, as it was
  PL_NOTHING_WRITTEN,   // no file was there (or one that is not a regular file), and none is now
  PL_WRITTEN_IN_PLACE,  // a device, written in place as far as the write went
};

// The system's words for the error the failing call left in errno.
std::string PL_SystemReason();

// Why a replacement failed, and what it left at the name.
struct PL_ReplaceFailure {
  // The system's words for the error of the step that failed (open, write, sync, close,
  // rename, ...), or the caller's own reason; empty while nothing failed.
  std::string reason;
  PL_Left left = PL_NOTHING_WRITTEN;

  // Starts a replacement of name: no reason yet, and whatever lies at the name as it is.
  void Start(const char* name);
  // Notes why the replacement fails, unless an earlier step already did: the first failure
  // is the cause, the later ones (a close after a failed write) follow from it. Returns false.
  bool Fail(const std::string& why = PL_SystemReason());
};

// Replaces the file name (mapped by PL_ResolvePath; a link is followed, the file it points at
// replaced) with what write(file, seekable) writes; write notes its own failure's reason in
// *failure. A target that is not a regular file (a device) has nothing to rename over it and
// is written in place, where the writer cannot go back (seekable false). A file the user may
// not write is refused as a write in place would refuse it. Each failing step notes its errno
// in *failure, which the caller has started. True on success.
bool PL_ReplaceFile(const char* name, const std::function<bool(FILE*, bool)>& write, PL_ReplaceFailure* failure);

// The mkstemp pattern of the temporary file of a replacement of target: the target's name and
// ".XXXXXX", the name cut short (at a character's start) where the two would pass the
// folder's limit on the length of a name.
std::string PL_TemporaryPattern(const std::string& target);

// Whether path is a name that the replacement of target may give its temporary file.
bool PL_IsTemporaryOf(const std::string& path, const std::string& target);
