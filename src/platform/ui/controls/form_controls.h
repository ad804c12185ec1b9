// The native controls that form elements put on their host window, all six: a one-line edit, a number box, a date
// and time picker, a drop-down list, an owner-drawn list box and a multi-line memo. Each has a file pair of its own;
// what they share (and how they behave as a family) is in form_control_parts.h.
#pragma once

#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/date_time_picker.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/memo.h"
#include "platform/ui/controls/number_box.h"
