// The editors' start: usage, banner, the input check and the start question.
#pragma once

#include <cstddef>

// What TINTBOX and MAPFACE do first: the paths from argv[0]; without a model name the usage
// ("PROGRAM filename.OVM") ends the program, as does a name of nameLimit bytes or more when a
// limit is given; the banner on standard output; the input check; then "Use Direct3D
// Hardware?", whose answer sets the driver mode (Yes Direct3D with the hardware flag, No the
// software driver).
void GUI_StartEditor(const char* program, int argc, char** argv, size_t nameLimit = 0);
