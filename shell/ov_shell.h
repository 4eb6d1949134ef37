// The application shell: the entry point the three programs share, the main window and its
// procedure, the command-line split, the key ring and the message pump.
#pragma once

#include <cstdint>

#include "platform/win32.h"

extern HWND OV_MainWindow;      // null until created
extern int32_t OV_AppActive;    // 1 while the main window is active
extern int32_t OV_SurfacesLost; // set on deactivation; the editors clear it after restoring
// Set when the main window was closed from outside (WM_QUIT reached the pump): the program
// should end. The pump no longer waits for activation once it is set.
extern int32_t OV_QuitRequested;

constexpr int OV_KEYRING_SIZE = 256;
extern int32_t OV_KeyRing[OV_KEYRING_SIZE];
extern int32_t OV_KeyRingWrite;  // next slot to write
extern int32_t OV_KeyRingRead;   // next slot to read; equal indexes: empty

constexpr int OV_COMMANDLINE_SIZE = 1024;
constexpr int OV_MAX_ARGS = 32;
extern char OV_CommandLine[OV_COMMANDLINE_SIZE];
extern char* OV_Argv[OV_MAX_ARGS];

// The program's body (SCENEPORT, TINTBOX, MAPFACE each define one).
void appmain(int argc, char** argv);

// Window and mouse, argument vector, directories, appmain, then mouse and window torn down;
// returns 0 in every case.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
// 1 on success, 0 when the class, the window or the mouse cannot be made.
int32_t OV_CreateMainWindow(HINSTANCE instance);
LRESULT OV_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Splits a copy of the text into at most 32 arguments at blanks (tabs are ordinary
// characters). Quotes before an argument are skipped; an argument that opened with a quote
// runs to its closing quote, blanks included, and the quote is dropped. Null text: argc 0.
char** OV_SplitCommandLine(const char* text, int32_t* argc);

// Puts a key code into the ring; 0 (and the key dropped) when the ring is full, so that the
// keys already waiting are kept.
int32_t OV_PutKey(int32_t code);
// 1 when a key is waiting (dispatching pending messages while the ring is empty); never waits.
int32_t OV_KeyHit();
// The next key (low byte); waits for one. When the program is asked to quit while it waits,
// the answer is Escape (27), which ends a text edit without keeping it.
int32_t OV_GetKey();

// One input poll, then every pending message. While the window is inactive it waits for
// messages (without using the processor) until the window is active again, or until the
// window is gone or a quit was requested.
void OV_ProcessMessages();
