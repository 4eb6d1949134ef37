// Names a model file holds at greater length than the records that take them.
//
// A material's name has room for 18 characters, and the reader keeps at most 79 of a model,
// segment, texture or shade-table name. What a record cannot hold is kept here, beside it,
// so that a save writes the name the file had: for as long as the record still holds what
// the reader made of it (a rename writes the new name). Names that fit cost nothing.
#pragma once

#include <string>

// Notes that the record text at `held` (a name's storage in its record, as it is now) stands
// for `whole`, a longer name. A name already noted for a record that still holds it stays.
void OV_KeepWholeName(const char* held, const std::string& whole);
// The name a save writes for the record text at `held`: the whole name, while the record
// holds what was noted with it; else `held` itself.
const char* OV_WholeName(const char* held);
// The storage at `held` is freed: its note goes too.
void OV_ForgetWholeName(const char* held);
