// SCENEPORT: converts a LightWave scene (.lws) and the objects it names into one model file.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

// Program state.
extern float scalefactor;     // positions, pivots and camera positions are multiplied by it
extern int useovm;            // "-p": objects are read as model files
extern int32_t objectcount;   // objects found by the first pass
extern int32_t scenereads;    // line reads of the first pass: no key count can exceed them
extern int32_t firstframe, lastframe;
extern OV_Model* combined;    // one segment per object, in scene order
extern const char* outputfile;  // the model file to write: no object may be read from it

// First pass: the frame range and the number of objects; an object that is the output file
// ends the program with the refusal.
void scanscene(const char* path);
// The combined model with `objectcount` zero-filled segments, named after the scene.
void allocatecombined(const char* path);
struct OV_OVMStream;
// Second pass: every object into its segment, the keys, pivots, hierarchy and cameras. With
// a stream, each object goes into it as soon as its part of the scene has been read, and its
// arrays are freed: the segments keep only their records.
void loadscene(const char* path, OV_OVMStream* stream = nullptr);
// The model-file name that "-p" reads for an object file name (a new string).
char* ovmname(const char* name);

// Copies the vector into OV_Point, transforms it by m and copies the result back.
void transformpoint(float* vector, const float* m);
// 1 when the file opens for reading, else 0.
int OV_FileExists(const char* name);
// True when the name leads to a folder (through links too).
bool isfolder(const char* name);
// True when both names lead to one existing file.
bool samefile(const char* a, const char* b);

// Reads the current drive and folder again into OV_UserDrive and OV_UserPath.
void OV_RefreshUserPath();
// The engine start-up: software driver, no display mode, the three tables.
void startengine();
