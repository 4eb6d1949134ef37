// MAPFACE: the texture-mapping editor. Loads one model file, shows it in a 3D view lit by a
// head-light, and edits the current face's texture coordinates, material and shades.
#pragma once

#include <cstdint>

#include "engine/ov_entity.h"
#include "engine/ov_records.h"
#include "engine/ov_viewport.h"
#include "platform/win32.h"

// Program state: set up once by appmain, live until the process ends.
extern OV_Model* editmodel;
// The command-line name as typed, shown after "File" and used by the save.
constexpr int MAPFACE_NAME_SIZE = _MAX_PATH;
extern char modelfile[MAPFACE_NAME_SIZE];
extern int32_t cursegment;
extern OV_Segment* segmentptr;
extern int32_t curface;
extern OV_Face* faceptr;
extern int32_t curvertex;
extern int32_t curmaterial;
extern OV_Material* materialptr;
// The current face's mapping, normalised: 0..1 spans the texture and the shade range.
extern float editu[3], editv[3], editshade[3];
extern float texwidth, texheight;  // texels of the current material's texture; 0 without one
extern float shadescale;           // face shade units per 1.0 of editshade
extern float umax, vmax;           // Direct3D: the face u and v of the texture's far edges
extern int32_t mousemode;          // 0 "Rot Object", 1 "Camera"
extern float rotstep[3];           // degrees per poll of a rotating drag
extern OV_Camera* viewcamera;      // not in the engine's camera list: never saved
extern float camdistance;
extern float zoomstep;
extern OV_Entity* viewentity;
extern OV_Viewport editviewport;
extern OV_LightList headlights;
extern int32_t firstpage, lastpage;  // pages the panel is drawn on

// Start-up steps (screen.cpp).
void initeditor();
void initheadlight();
void initview();
void drawscreen();
void showvalues();
void showmode();

// Face selection and the conversions between the face's units and the editor's (mapping.cpp).
void selectface();
void readmapping();
// The face re-expressed for curmaterial after a material step: the same fractions of the new
// texture and shades; values whose units did not change stay bit for bit.
void storemapping();
// The shade of the current corner, editshade[curvertex], into the face; nothing else.
void storeshade();
void calcuvscale();
// The first segment with faces at or after `from` (step +1) or at or before it (step -1);
// -1 when there is none.
int32_t facedsegment(int32_t from, int32_t step);
// Makes segment `segment` current, its face number kept within the segment's faces.
void setsegment(int32_t segment);
// Corner `corner` of the current face from a mouse position inside the preview box. The
// face keeps its values where the texture has no size.
void dragcorner(int32_t corner, int32_t mx, int32_t my);

// Preview and 3D view (view.cpp).
void drawpreview();
void drawuvtriangle();
void drawview();

// Edit loop and controls (editloop.cpp).
void editloop();
void restorescreen();
// One pass of the panel's hit tests (rows, modes, preview, save, quit); returns 1 when it
// changed or drew something, for the loop's idle wait. *quit is set by "Yes" to the quit
// question.
int32_t editpass(int32_t* quit);
