// OVB archives and the archive-aware open that every loader goes through.
#pragma once

#include <cstdint>
#include <cstdio>

struct OV_ArchiveEntry {
  char name[13];  // unscrambled, upper case
  int32_t offset;  // absolute position of the entry's data in the archive file
  int32_t size;
  OV_ArchiveEntry* next;
};

extern char* OV_ArchiveName;  // the selected archive; null = plain files
extern FILE* OV_ArchiveFile;  // the one stream the loaders and the model writer share
extern int16_t OV_ArchiveFound;
extern int32_t OV_ArchiveOffset;
extern int32_t OV_ArchiveSize;
extern char OV_ArchivePassword[16];  // what the application supplies; empty in the programs

void OV_SetArchive(const char* name);
int OV_LoadArchiveDirectory();
void OV_ReadArchiveHeader();
void OV_ReadArchiveDirectory();
void OV_AddArchiveEntry(const char* name, int32_t offset, int32_t size);
void OV_FreeArchiveDirectory(OV_ArchiveEntry* node);
int32_t OV_ArchiveRandom();
// Looks the name up ignoring case; a name not in the archive ends the program (exit code 1).
void OV_FindArchiveEntry(const char* name);
int16_t OV_CheckArchivePassword(const char* supplied);
int16_t OV_FieldNotBlank(const char* field);

enum OV_OpenStatus {
  OV_OPEN_OK = 0,
  OV_OPEN_FAILED = 1,        // the file (or the selected archive) cannot be opened
  OV_OPEN_BAD_PASSWORD = 2,  // the archive's password test failed; OV_ArchiveFile is closed
};

// The archive-aware open. With an archive selected: opens it into OV_ArchiveFile, reads its
// header, finds the entry (absent: the program ends with code 1) and seeks to the entry's
// data. Without one: opens the named file (through PL_fopen) into OV_ArchiveFile. *size (when
// not null) receives the data size: the entry's size, or the file's length. The caller reads
// from OV_ArchiveFile and closes it (OV_CloseArchiveFile) when done.
OV_OpenStatus OV_OpenArchiveAware(const char* name, int64_t* size);
void OV_CloseArchiveFile();
