// A small textured model for the editor's tests, written with the engine's own writer, and
// the tables to read a saved copy back in software units.
#pragma once

#include <cstdint>
#include <string>

namespace mapfacetest {

// Textures: "CHECKER.PCX" 64 x 64 (material 0, "CHECKER", 32 shades) and "WIDE.PCX"
// 128 x 64 (material 1, "WIDE", 16 shades). Segments: 0 "CUBE" (12 faces, material 0),
// 1 "EMPTY" (no faces), 2 "ROOF" (4 faces, material 1), 3 "GROUND" (2 faces, material 0).
// Every face maps the texture's corners, shades at half the range; both sides drawn.
constexpr int kCheckerSize = 64;
constexpr int kWideWidth = 128, kWideHeight = 64;
constexpr int kCheckerShades = 32, kWideShades = 16;

// Writes the two textures and the model file `name` into the folder.
void WriteTexturedModel(const std::string& folder, const std::string& name);
// A model whose only segment has no faces.
void WriteFacelessModel(const std::string& folder, const std::string& name);
// Material, texture and shade tables in software (or Direct3D) units with a texture-load
// slot that registers the two textures' names and sizes without reading them, for OV_LoadOVM.
void SetUpReadBack(bool floatUnits = false);

}  // namespace mapfacetest
