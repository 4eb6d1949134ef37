// The camera of the frame, its view and projection matrices, and the start of each frame.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

// Maps a world point to the scaled camera space the pipeline works in: x right, y up,
// z the depth along the view direction, x and y already multiplied by the projection
// factors. Its fourth column is zero.
extern float OV_ViewMatrix[16];
// The projection factors alone: diag(d, aspect * d, 1, 1).
extern float OV_ProjectionMatrix[16];

// Reciprocal w of the Direct3D driver's 2D texture blits; 1.0 until OV_SetBlitDepth.
extern float OV_BlitRHW;

// Frame state of the Direct3D face pipeline that each frame starts afresh.
extern int32_t OV_D3DQueueCount;
extern OV_Material* OV_LastStateMaterial;

// Camera flag bits.
enum : uint8_t {
  OV_CAM_FIXED_TARGET = 0x1,   // the target is not derived from the angles and distance
  OV_CAM_KEEP_ROTATION = 0x2,  // rebuild only the translation row of the view matrix
};

// The three setters ignore a null camera.
void OV_SetCameraPosition(OV_Camera* camera, float x, float y, float z);
void OV_SetCameraTarget(OV_Camera* camera, float x, float y, float z);
void OV_SetCameraUp(OV_Camera* camera, float x, float y, float z);
void OV_SetCameraFlags(OV_Camera* camera, uint8_t flags);
// position = position x R(ax, ay, az) x S(scale).
void OV_RotateCameraPoint(OV_Camera* camera, float ax, float ay, float az, float scale);
// Derives the target from the angles and distance (unless it is fixed) and recomputes the
// direction, which points from the target back to the camera.
void OV_UpdateCameraTarget(OV_Camera* camera);
void OV_BuildViewMatrices(OV_Camera* camera);
// Makes the camera current and builds its matrices from the target it holds now; the
// derived target and direction are updated afterwards, so a move of a derived-target
// camera shows in its view direction one call later.
void OV_SetActiveCamera(OV_Camera* camera);
// Empties the frame's triangle, queue and active-light lists, begins the Direct3D scene
// under that driver and advances the frame stamp.
void OV_BeginFrame();
// z must not be 0.
void OV_SetBlitDepth(float z);
