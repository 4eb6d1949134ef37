// OVB archives and the archive-aware open that every loader goes through.
//
// Archive layout (little-endian): 2 bytes unused, i32 seed, 15 scrambled password bytes, then
// entries: i8 name length (0..12), 14 scrambled name bytes, u32 size, size bytes of plain data.
// A scrambled byte is the plain byte plus the next generator offset, modulo 256; the generator
// restarts from the seed for the password field and for every entry name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The scrambling generator. Reader and archive writer (data/) both step it through this one
// function, so the constants live here and nowhere else.
constexpr int32_t OV_ARCHIVE_MULTIPLIER = 214013;
constexpr int32_t OV_ARCHIVE_ADDEND = 2531011;
constexpr int32_t OV_ARCHIVE_MODULUS = 65521;
constexpr int32_t OV_ARCHIVE_SCALE = 16;  // offsets lie strictly between -16 and 16

// Advances state and returns the next offset. The product wraps at 32 bits (done unsigned so the
// wrap is defined); the remainder truncates, so a negative state stays negative.
constexpr int32_t OV_ArchiveStep(int32_t& state) {
  const uint32_t next = static_cast<uint32_t>(state) * static_cast<uint32_t>(OV_ARCHIVE_MULTIPLIER) +
                        static_cast<uint32_t>(OV_ARCHIVE_ADDEND);
  state = static_cast<int32_t>(next) % OV_ARCHIVE_MODULUS;
  return static_cast<int32_t>(static_cast<double>(state) * OV_ARCHIVE_SCALE / OV_ARCHIVE_MODULUS);
}

constexpr int OV_ARCHIVE_HEADER_SIZE = 21;
constexpr int OV_ARCHIVE_ENTRY_HEADER_SIZE = 19;
constexpr int OV_ARCHIVE_NAME_MAX = 12;

struct OV_ArchiveEntry {
  char name[13];   // unscrambled, upper case
  int64_t offset;  // absolute position of the entry's data in the archive file
  int64_t size;
  OV_ArchiveEntry* next;
};

extern char* OV_ArchiveName;  // the selected archive; null = plain files
extern FILE* OV_ArchiveFile;  // the one stream the loaders and the model writer share
extern int16_t OV_ArchiveFound;
extern int64_t OV_ArchiveOffset;
extern int64_t OV_ArchiveSize;
extern char OV_ArchivePassword[16];  // what the application supplies; empty in the programs

// The directory: a head node whose own fields are unused, then the entries in archive order.
extern OV_ArchiveEntry* OV_ArchiveDirectory;
// Header values of the archive last opened.
extern int32_t OV_ArchiveSeed;
extern int32_t OV_ArchiveState;
extern uint8_t OV_ArchiveKeptPassword[16];  // the 15 scrambled field bytes and a zero byte

void OV_SetArchive(const char* name);
int OV_LoadArchiveDirectory();
// Reads the 21 header bytes at the current position of OV_ArchiveFile; false on a short read.
bool OV_ReadArchiveHeader();
void OV_ReadArchiveDirectory();
void OV_AddArchiveEntry(const char* name, int64_t offset, int64_t size);
void OV_FreeArchiveDirectory(OV_ArchiveEntry* node);
int32_t OV_ArchiveRandom();
// Looks the name up ignoring case; a name not in the archive ends the program (exit code 1,
// one line on stderr naming it). The writable overload also upper-cases the caller's string.
void OV_FindArchiveEntry(const char* name);
void OV_FindArchiveEntry(char* name);
int16_t OV_CheckArchivePassword(const char* supplied);
int16_t OV_FieldNotBlank(const char* field);

enum OV_OpenStatus {
  OV_OPEN_OK = 0,
  OV_OPEN_FAILED = 1,        // the file (or the selected archive) cannot be opened
  OV_OPEN_BAD_PASSWORD = 2,  // the archive's password test failed; OV_ArchiveFile is closed
};

// A second folder for plain files: a relative name missing from the working folder is looked
// for there next (the model reader sets the model's own folder while it loads the files the
// model names). Empty: none. Kept with its closing separator.
extern std::string OV_SecondFolder;

// The archive-aware open. With an archive selected: opens it into OV_ArchiveFile, reads its
// header, finds the entry (absent: the program ends with code 1) and seeks to the entry's
// data. Without one: opens the named file (through PL_fopen) into OV_ArchiveFile; a folder
// does not open. *size (when not null) receives the data size: the entry's size, or the
// file's length. The caller reads from OV_ArchiveFile and closes it (OV_CloseArchiveFile).
OV_OpenStatus OV_OpenArchiveAware(const char* name, int64_t* size);
void OV_CloseArchiveFile();
// Why OV_OpenArchiveAware could not open the file (or the selected archive): "missing",
// "a folder", "not readable (Permission denied)", ...; with an archive selected the text says so.
// A file missing from the working folder that was looked for in the second folder too names
// both: "missing in the working folder /home/ann and beside the model in models/house".
std::string OV_OpenFailure(const char* name);
