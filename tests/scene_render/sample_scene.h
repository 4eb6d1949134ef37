// The bundled sample scene end to end: converted by the scene converter, loaded by a program
// started as the editors start (window, engine, driver selection, tables, 640x480), placed
// with a camera and a head-light, animated and rendered in the scene layer's frame order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ov_records.h"
#include "support/test_util.h"

namespace samplescene {

// Converts the sample in the folder; returns the folder's model file.
std::string Convert(const testutil::TempDir& dir);

// Starts with OV_RendererMode `mode` (2 software, 6 Direct3D), sets 640x480 and loads the
// converted model from the folder.
OV_Model* StartAndLoad(int32_t mode, const testutil::TempDir& dir);

// One frame of the model's first entity; returns the faces submitted (OV_PolygonCount
// before the render list) and leaves the frame on the front page.
int32_t RenderFrame(OV_Model* model);

// The front page as it stands: 8-bit indices or RGB565 values, width x height row by row.
struct Page {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;
  std::vector<uint16_t> rgb565;
};
Page ReadFrontPage();

}  // namespace samplescene
