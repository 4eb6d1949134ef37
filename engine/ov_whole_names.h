// Names a model file holds at greater length than the records that take them.
//
// A material's name has room for 18 characters, and the reader keeps at most 79 of a model or
// segment name (texture and shade-table records hold their names whole). What a record
// cannot hold travels with it in its `wholeName`, so that a save writes the name the file
// had and a material is found by it: for as long as the record still holds what the reader
// made of it (a rename writes the new name). Names that fit cost nothing.
#pragma once

#include <cstddef>
#include <string>

// A copy of `whole` that lives as long as the process, so that a record copied or freed
// never leaves one dangling. The same name is kept once.
const char* OV_InternWholeName(const std::string& whole);
// The name a save writes for a record whose name, of at most max characters, is `held`,
// read with `wholeName`: the whole name while `held` is still its first max characters
// (what the reader made of it); else `held` itself.
const char* OV_SavedName(const char* held, const char* wholeName, size_t max);
