#include "engine/ov_lights.h"

OV_LightList OV_ActiveLights = {};
