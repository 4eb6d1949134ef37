/*
 * Keeps the camera record and the frame-wide view and projection matrices in step, and resets
 * per-frame counters. The setters fill position, target and up. OV_UpdateCameraTarget derives the
 * target and direction from the angles and distance. OV_BuildViewMatrices turns position, target,
 * up, roll, fov and aspect into OV_ViewMatrix and OV_ProjectionMatrix, and OV_SetActiveCamera runs
 * it before the target update. OV_BeginFrame clears the counters and the light list and advances
 * the frame stamp.
 */
#include "engine/ov_camera.h"

#include <cmath>

#include "engine/ov_face_state.h"
#include "engine/ov_lights.h"
#include "engine/ov_matrix.h"
#include "engine/ov_model.h"
#include "engine/ov_scene_matrix.h"
#include "engine/ov_state.h"
#include "engine/ov_texture.h"
#include "platform/d3d.h"

// Both start as identity, so a point sent through them before any camera is built comes out
// unchanged.
float OV_ViewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float OV_ProjectionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float OV_BlitRHW = 1.0f;
int32_t OV_D3DQueueCount = 0;
OV_Material* OV_LastStateMaterial = nullptr;

namespace {

// The largest value a signed 32-bit integer holds; the frame stamp wraps to 0 once it reaches
// this.
constexpr uint32_t kFrameStampMax = 2147483647u;

// point = point x R(ax, ay, az) x S(scale).
void RotateScalePoint(float* point, float ax, float ay, float az, float scale) {
  float r[16], s[16], rs[16];
  OV_RotationMatrix(r, ax, ay, az);
  OV_ScaleMatrix(s, scale, scale, scale);
  OV_MatrixCompose(r, s, rs);
  OV_TransformPointInto(rs, point, point);
}

}  // namespace

void OV_SetCameraPosition(OV_Camera* camera, float x, float y, float z) {
  if (!camera) return;
  camera->position[0] = x;
  camera->position[1] = y;
  camera->position[2] = z;
}

void OV_SetCameraTarget(OV_Camera* camera, float x, float y, float z) {
  if (!camera) return;
  camera->target[0] = x;
  camera->target[1] = y;
  camera->target[2] = z;
}

void OV_SetCameraUp(OV_Camera* camera, float x, float y, float z) {
  if (!camera) return;
  camera->up[0] = x;
  camera->up[1] = y;
  camera->up[2] = z;
}

// Unlike the three setters above, this and OV_RotateCameraPoint need a non-null camera.
void OV_SetCameraFlags(OV_Camera* camera, uint8_t flags) { camera->flags = flags; }

void OV_RotateCameraPoint(OV_Camera* camera, float ax, float ay, float az, float scale) {
  RotateScalePoint(camera->position, ax, ay, az, scale);
}

void OV_UpdateCameraTarget(OV_Camera* camera) {
  if (!(camera->flags & OV_CAM_FIXED_TARGET)) {
    // Unit forward offset. Rotated by the camera angles and scaled by distance, it gives the
    // target relative to the position.
    float offset[3] = {0.0f, 0.0f, -1.0f};
    RotateScalePoint(offset, camera->angles[0], camera->angles[1], camera->angles[2], camera->distance);
    for (int k = 0; k < 3; ++k) camera->target[k] = camera->position[k] + offset[k];
  }
  // Points from target to camera, the opposite of the forward vector f built in
  // OV_BuildViewMatrices.
  for (int k = 0; k < 3; ++k) camera->direction[k] = camera->position[k] - camera->target[k];
  OV_NormalizeVector(camera->direction);
}

void OV_BuildViewMatrices(OV_Camera* camera) {
  float* view = OV_ViewMatrix;
  // With the flag set, the 3x3 part of OV_ViewMatrix is kept from the last build, whichever camera
  // made it, and only the translation row below is redone.
  if (!(camera->flags & OV_CAM_KEEP_ROTATION)) {
    float f[3];
    for (int k = 0; k < 3; ++k) f[k] = camera->target[k] - camera->position[k];
    OV_NormalizeVector(f);
    float up[3] = {camera->up[0], camera->up[1], camera->up[2]};
    if (f[0] == 0.0f && f[2] == 0.0f) {
      // Looking straight up or down: the camera's up vector is parallel to the view.
      up[0] = -f[1];
      up[1] = 0.0f;
      up[2] = 0.0f;
    }
    float r[3], u[3];
    // r = up x f and u = r x f form an orthonormal basis with f.
    OV_CrossProduct(up, f, r);
    OV_NormalizeVector(r);
    OV_CrossProduct(r, f, u);
    OV_NormalizeVector(u);

    float v[16];
    OV_ZeroMatrix(v);
    // Rows 0..2 hold r, -u and f in columns 0, 1 and 2, so a world offset maps to its components
    // along those axes; column 3 stays zero.
    for (int k = 0; k < 3; ++k) {
      v[4 * k + 0] = r[k];
      v[4 * k + 1] = -u[k];
      v[4 * k + 2] = f[k];
    }
    float roll[16];
    OV_ZRotationMatrix(roll, camera->roll * kDegToRad);
    // fov goes to tan unconverted, so it is in radians, while roll is converted from degrees.
    // Example: fov = pi/2 gives d = 1, and aspect 0.75 then puts 0.75 in proj[5].
    const float d = static_cast<float>(1.0 / std::tan(camera->fov * 0.5));
    float proj[16];
    OV_MatrixIdentity(proj);
    proj[0] = d;
    proj[5] = camera->aspect * d;

    float vr[16];
    OV_MatrixCompose(v, roll, vr);
    OV_MatrixCompose(vr, proj, view);
    for (int i = 0; i < 16; ++i) OV_ProjectionMatrix[i] = proj[i];
  }
  // The translation row always follows the current position through the 3x3 part.
  for (int c = 0; c < 3; ++c) {
    float sum = 0.0f;
    // Example: position (0, 0, 5) with an identity 3x3 part gives translation (0, 0, -5), so the
    // camera position maps to the origin.
    for (int k = 0; k < 3; ++k) sum += -camera->position[k] * view[4 * k + c];
    view[12 + c] = sum;
  }
}

void OV_SetActiveCamera(OV_Camera* camera) {
  OV_CurrentCamera = camera;
  OV_BuildViewMatrices(camera);
  OV_UpdateCameraTarget(camera);
}

void OV_BeginFrame() {
  OV_PolygonCount = 0;
  OV_D3DQueueCount = 0;
  OV_ActiveLights.count = 0;
  OV_LastStateMaterial = nullptr;
  // Direct3D draws a frame inside a scene, which the render list ends.
  if (OV_DriverKind == OV_DRIVER_D3D && OV_D3DDeviceInterface) OV_D3DDeviceInterface->BeginScene();
  // Tested before the increment so the counter never passes its range.
  if (OV_FrameStamp >= kFrameStampMax) {
    OV_FrameStamp = 0;
    // Every texture's lastUsed goes back to 0 with the stamp, so no stored stamp exceeds the
    // restarted counter.
    if (OV_Textures)
      for (int32_t i = 0; i < OV_MaxTextures; ++i) OV_Textures[i].lastUsed = 0;
  } else {
    ++OV_FrameStamp;
  }
}

// Example: z = 4 stores 0.25.
void OV_SetBlitDepth(float z) { OV_BlitRHW = 1.0f / z; }
