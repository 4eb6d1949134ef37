/*
 * Turns the result of a model load into messages: a capped list of the files the model names but
 * could not read, sent to stderr and shown in a warning box, and fatal errors for a model that
 * fails to load or is over its limits. Each function reads OV_ModelLoadFailures or the engine's
 * load-fault and limit texts.
 */
#include "gui/gui_report.h"

#include <cstdio>

#include "engine/ov_fatal.h"
#include "engine/ov_ovm_reader.h"
#include "platform/win32.h"

std::string GUI_LoadFailureText() {
  if (OV_ModelLoadFailures.empty()) return "";
  std::string text = "These files that the model names could not be read:";
  const int count = static_cast<int>(OV_ModelLoadFailures.size());
  // A list one longer than the limit is shown whole: "and 1 more" would take the same line.
  const int shown = count <= GUI_REPORT_MAX_NAMES + 1 ? count : GUI_REPORT_MAX_NAMES;
  for (int i = 0; i < shown; ++i) text += "\n" + OV_ModelLoadFailures[i].name + ": " + OV_ModelLoadFailures[i].reason;
  // With a limit of N, N + 1 failures are all listed, while N + 2 list N names followed by "and 2
  // more".
  if (shown < count) text += "\nand " + std::to_string(count - shown) + " more";
  return text;
}

void GUI_ReportLoadFailures(const char* caption) {
  if (OV_ModelLoadFailures.empty()) return;
  for (const OV_LoadFailure& f : OV_ModelLoadFailures)
    std::fprintf(stderr, "Cannot read %s %s: %s\n", f.texture ? "texture" : "shade table", f.name.c_str(),
                 f.reason.c_str());
  std::fflush(stderr);
  MessageBoxA(nullptr, GUI_LoadFailureText().c_str(), caption, MB_OK | MB_ICONWARNING);
}

std::string GUI_ModelLoadError(const char* name) {
  return "An error has occurred when loading the OVM file.\n" + OV_ModelLoadFault(name);
}

// A null model is reported through OV_FatalError before the limit check runs.
OV_Model* GUI_LoadEditModel(const char* name, const char* caption) {
  OV_Model* model = OV_LoadOVM(name, 0);
  if (!model) OV_FatalError(GUI_ModelLoadError(name).c_str(), caption);
  const std::string over = OV_ModelOverLimits(name);
  if (!over.empty()) OV_FatalError(over.c_str(), caption);
  return model;
}
