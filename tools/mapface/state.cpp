// MAPFACE's program state.
#include "tools/mapface/mapface.h"

OV_Model* editmodel = nullptr;
char modelfile[MAPFACE_NAME_SIZE] = "";
int32_t cursegment = 0;
OV_Segment* segmentptr = nullptr;
int32_t curface = 0;
OV_Face* faceptr = nullptr;
// The corner, 0 to 2, that gets the marker in both pictures.
int32_t curvertex = 0;
int32_t curmaterial = 0;
OV_Material* materialptr = nullptr;
// editu and editv hold the face's three texture corners as fractions of the texture, scaled by the
// preview box's size when the triangle is drawn.
float editu[3] = {}, editv[3] = {}, editshade[3] = {};
float texwidth = 0.0f, texheight = 0.0f;
float shadescale = 0.0f;
float umax = 0.0f, vmax = 0.0f;
int32_t mousemode = 0;
float rotstep[3] = {};
OV_Camera* viewcamera = nullptr;
float camdistance = 0.0f;
float zoomstep = 0.0f;
OV_Entity* viewentity = nullptr;
OV_Viewport editviewport = {};
OV_LightList headlights = {};
// The preview and triangle are drawn on each page from firstpage through lastpage.
int32_t firstpage = 0, lastpage = 0;
