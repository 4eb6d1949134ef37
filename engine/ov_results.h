// Result codes of the table and loader functions: 0 or a slot index on success,
// small negative numbers on failure.
#pragma once

enum OV_Result : int {
  OV_SUCCESS = 0,
  OV_OUT_OF_MEMORY = -1,
  OV_READ_ERROR = -2,
  OV_WRITE_ERROR = -3,
  OV_TEXTURE_NOT_FOUND = -4,
  OV_TEXTURE_TABLE_FULL = -5,
  OV_TEXTURE_DELETED = -6,
  OV_TEXTURE_LOAD_ERROR = -7,
  OV_TEXTURE_ALREADY_LOADED = -8,
  OV_TABLE_NOT_FOUND = -9,
  OV_TABLE_LIST_FULL = -10,
  OV_TABLE_DELETED = -11,
  OV_TABLE_LOAD_ERROR = -12,
  OV_TABLE_ALREADY_LOADED = -13,
  OV_MATERIAL_NOT_FOUND = -14,
  OV_MATERIAL_TABLE_FULL = -15,
};

// The error-log text of a code from -13 to 0, or null for any other code.
const char* OV_ResultMessage(int code);
