// What the editors tell the user about a model load: the files it named and could not read,
// and why a model file itself could not be read.
#pragma once

#include <string>

#include "engine/ov_records.h"

// Most names one box lists: a screenful of lines; the rest are counted ("and 3 more").
constexpr int GUI_REPORT_MAX_NAMES = 20;

// The box text for the files the last model read could not read (OV_ModelLoadFailures): a
// heading, then "NAME: reason" a line; "" when every file was read.
std::string GUI_LoadFailureText();
// One line on standard error per file that the last model read could not read, then one box
// with GUI_LoadFailureText under the caption; nothing when every file was read.
void GUI_ReportLoadFailures(const char* caption);
// The message of a model file that could not be loaded: the fixed first line, then the file
// name and the reader's reason (LOVM_Error).
std::string GUI_ModelLoadError(const char* name);
// The model an editor edits, read from `name`; a file that cannot be read, or that holds more
// than the engine's tables take (a save would drop the rest), ends the program with its
// message under the caption.
OV_Model* GUI_LoadEditModel(const char* name, const char* caption);
