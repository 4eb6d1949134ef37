// Model and camera records: allocation, the camera list, vertex addressing and bounds.
#pragma once

#include "engine/ov_records.h"

extern OV_Camera* OV_CameraList;     // head of the engine's camera list, null when empty
extern OV_Camera* OV_CurrentCamera;  // the camera of the frame, null until one is made current

OV_Model* OV_AllocModel();
// Frees what the model readers allocate for segments: each name, vertex, transformed-vertex,
// face and key array, then the array of segments. (The programs keep their models.)
void OV_FreeSegments(OV_Segment* segments, int32_t count);
// Frees one segment's vertex, transformed-vertex, face and key arrays, leaving them empty;
// its name and hierarchy stay.
void OV_FreeSegmentArrays(OV_Segment* segment);
// OV_FreeSegments of the model's segments, its name and the record.
void OV_FreeModel(OV_Model* model);
OV_Camera* OV_AllocCamera();
void OV_InitCamera(OV_Camera* camera);
void OV_AddCamera(OV_Camera* camera);
OV_Camera* OV_GetFirstCamera();

OV_Vertex* OV_VertexAt(OV_Vertex* vertices, int32_t i);
int32_t OV_VertexIndex(const OV_Vertex* vertices, const OV_Vertex* vertex);

// A segment without vertices, and a model without segments or vertices, get an all-zero box.
void OV_SegmentBounds(OV_Segment* segment);
float OV_BoxMaxHalfExtent(const OV_Bounds* bounds);
void OV_ModelBounds(OV_Model* model);
