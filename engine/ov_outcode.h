// View-volume outcodes of transformed vertices and the clip distances: the scene layer gives
// every vertex its outcode, and both drivers' clippers cut at the same near and far planes.
#pragma once

#include "engine/ov_records.h"

// Sets tv's outcode bits 16, 8, 4, 2 and 1 and its invZ (= 1/z). For vertices that are
// not nearer than the near plane; far points at the current camera's far distance.
void OV_VertexOutcode(OV_TransformedVertex* tv, const float* far);

// The near and far distances the clippers use: the current camera's, or the camera
// defaults (1 and 65535) when none is current.
float OV_ClipNear();
float OV_ClipFar();
