// What the programs say when a model file could not be saved.
#pragma once

#include <string>

// The report of the last failed OV_SaveOVM or OV_FinishOVM of the file called name (as the
// user gave it): the name and the reason, then what became of the file that was there:
// "Cannot write NAME: REASON.\nThe old file is kept." where there was one, "...\nNothing was
// written." where there was none; a device written in place gets the first line only.
std::string OV_SaveFailureText(const char* name);
