// DirectDraw: placeholder until the surfaces arrive.
#include "platform/backend.h"

void PL_DDrawOnDeactivate() {}

bool PL_FrontPageRGB(std::vector<uint8_t>&, int&, int&) { return false; }
