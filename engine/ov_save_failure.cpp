/*
 * Turns the writer's last recorded failure into one report: the name and the reason on the first
 * line, then a second line chosen by what f.left says became of the existing file.
 */
#include "engine/ov_save_failure.h"

#include "engine/ov_ovm_writer.h"

std::string OV_SaveFailureText(const char* name) {
  const OV_OVMFailure& f = OV_LastOVMFailure();
  std::string text = std::string("Cannot write ") + (name ? name : "") + ": " + f.reason + ".";
  switch (f.left) {
    case PL_OLD_FILE_KEPT:
      return text + "\nThe old file is kept.";
    case PL_NOTHING_WRITTEN:
      return text + "\nNothing was written.";
    case PL_WRITTEN_IN_PLACE:
      break;
  }
  return text;
}
