// File names as the engine sees them: names from data files may be upper case, carry `\`
// separators and a drive letter. Every loader opens its files through PL_fopen, which maps
// such a name onto the Linux file system.
#pragma once

#include <cstdio>
#include <string>

// The name as the file system should see it: the exact name when it exists; else with `\`
// turned into `/` and a leading drive letter ("C:") dropped; then each component matched
// case-insensitively against the folder it lies in. For a name that matches nothing the
// best mapping is returned (existing folders resolved, the rest as given), so a new file
// can be created in an existing folder whatever the case of its path.
std::string PL_ResolvePath(const char* name);

// fopen on the resolved name.
FILE* PL_fopen(const char* name, const char* mode);
