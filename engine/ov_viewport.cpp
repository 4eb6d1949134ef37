#include "engine/ov_viewport.h"

OV_Viewport OV_CurrentViewport = {};
