// Light lists and the frame's active lights.
#pragma once

#include "engine/ov_records.h"

// The frame's lights in camera space (copies); the lighting functions read it.
extern OV_LightList OV_ActiveLights;
