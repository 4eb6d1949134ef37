/*
 * Defines the engine's shared state: the four depth-sort arrays and their limit, the driver
 * selection values, the Direct3D device and the render settings that OV_ResetRenderSettings
 * restores.
 */
#include "engine/ov_state.h"

#include <cstdlib>

#include "engine/ov_matrix.h"

int32_t OV_MaxPolygons = 0;
int32_t* OV_SortOrder = nullptr;
int32_t* OV_SortKeys = nullptr;
int32_t* OV_SortTempA = nullptr;
int32_t* OV_SortTempB = nullptr;

int32_t OV_RendererMode = OV_DRIVER_PROBE;
uint8_t OV_HardwareMode = 0;
int32_t OV_DriverKind = 0;  // none detected yet

IDirect3DDevice2* OV_D3DDeviceInterface = nullptr;

float OV_PreViewMatrix[16];
float OV_WorldMatrix[16];
int32_t OV_FrontToBack;
int32_t OV_SortMethod;
int32_t OV_CopyTexturePalette;
int32_t OV_FirstTexture;
int32_t OV_AmbientLevel;
uint8_t OV_FloatTexCoords = 0;
float OV_TexCoordMin = 0.0f, OV_TexCoordMax = 1.0f;

// Ambient is held in fixed point with 1024 = 1.0, so 0.5 becomes 512 and any fraction is
// truncated.
void OV_SetAmbient(float level) { OV_AmbientLevel = static_cast<int32_t>(level * 1024.0f); }

void OV_ResetRenderSettings() {
  OV_MatrixIdentity(OV_PreViewMatrix);
  OV_MatrixIdentity(OV_WorldMatrix);
  OV_FrontToBack = 0;
  OV_SortMethod = 1;
  OV_CopyTexturePalette = 1;
  OV_FirstTexture = 0;
  OV_SetAmbient(0.0f);
}

namespace {
// The settings start as the reset leaves them, before main; no static object reads them.
[[maybe_unused]] const bool kSettingsStartReset = (OV_ResetRenderSettings(), true);
}  // namespace

void OV_FreeSortArrays() {
  std::free(OV_SortOrder);
  std::free(OV_SortKeys);
  std::free(OV_SortTempA);
  std::free(OV_SortTempB);
  // Nulling the pointers makes a second call free nothing twice, and it makes the sort's null
  // check treat the arrays as absent.
  OV_SortOrder = OV_SortKeys = OV_SortTempA = OV_SortTempB = nullptr;
}
