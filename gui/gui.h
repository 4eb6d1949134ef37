// The editors' GUI: widgets, software cursor and hooks, ticks and delays, text entry, text
// fitted to a room, the report of a model load, and the editors' start.
#pragma once

#include "gui/gui_cursor.h"
#include "gui/gui_edit.h"
#include "gui/gui_fittext.h"
#include "gui/gui_report.h"
#include "gui/gui_start.h"
#include "gui/gui_ticks.h"
#include "gui/gui_widgets.h"
