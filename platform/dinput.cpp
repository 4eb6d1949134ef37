// DirectInput: placeholder until the devices arrive.
#include "platform/backend.h"

void PL_InputOnDeactivate() {}
