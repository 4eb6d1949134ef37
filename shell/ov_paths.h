// The start directory (the program's folder, for its own resources) and the user directory
// (the folder current at start, for everything the user names), and the switches between.
#pragma once

#include <cstdint>

#include "platform/win32.h"

extern int32_t OV_StartDrive;  // 0 on Linux; a drive letter in the path gives A = 1, ...
extern char OV_StartPath[_MAX_PATH];
extern int32_t OV_UserDrive;
extern char OV_UserPath[_MAX_PATH];

void OV_InitPaths(const char* programPath);
void OV_SwitchToStartPath();
void OV_SwitchToUserPath();
// Prints the text and a line feed on standard output and exits with code 1.
[[noreturn]] void OV_ExitWithMessage(const char* text);
