// The native controls that form elements put on their host window: a one-line edit, a number box, a date and
// time picker, a drop-down list, an owner-drawn list box with items of their own heights, and a multi-line memo.
// Each is a TWinControl: bounds, visibility, enabled state, focus, OnEnter/OnExit and OnMouseMove come from the
// base and mean the same here (OnEnter and OnExit follow the keyboard focus moving into and out of the whole
// control, not the window being activated). Bounds are pixels of the parent control, and a control takes exactly
// the size it is given, smaller than the desktop theme would like included (the theme's padding shrinks first,
// then the content is clipped).
//
// Colours are control colours (0x00BBGGRR or system colours, see ui_types.h): code that holds 0xAARRGGBB swaps red
// and blue first (ARGBToControlColor); Color() is the background, Font().Color() the text. Font().Name() and
// Font().Height() (or Size()) choose the text's family and size. Text that reaches a control from outside (values,
// items, hints) is shown as plain text, never read as markup.
//
// OnChange: an edit, memo and number box raise it after every change of their text, typed or set by SetText
// (nothing when the text stays the same); a picker, combo box and list box raise their events (OnChange,
// OnChange, OnClick) only for what the user does, never for values set by code.
//
// Main thread only; constructing one opens the display and raises EDisplayError without one.
//
// This header holds what the controls share (enumerations, colours); each control has a file pair of its own
// (edit.h, number_box.h, date_time_picker.h, combo_box.h, list_box.h, memo.h), and form_controls.h takes in all six.
#pragma once

#include <cstdint>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/set.h"
#include "platform/ui/controls.h"

namespace ht {

HT_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
HT_ENUM(TBevelKind, bkNone, bkTile, bkSoft, bkFlat)
// The shift state has an ssHorizontal too: the scroll styles live in a namespace of their own, made visible by a
// using-directive, so that code seeing both names neither unqualified (scroll_style::ssHorizontal).
namespace scroll_style {
HT_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
}  // namespace scroll_style
using namespace scroll_style;
HT_ENUM(TOwnerDrawStateItem, odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight,
        odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit)
using TOwnerDrawState = TSet<TOwnerDrawStateItem, uint32_t>;

// Follows the keyboard focus through the native parts of one control (OnEnter, OnExit).
class TFocusFollower;
// The native signal handlers of the form controls (form_control_internal.h).
struct TFormControlSignals;

// 0xAARRGGBB (alpha ignored) to a control colour 0x00BBGGRR.
constexpr TColor ARGBToControlColor(Cardinal ARGB) noexcept {
  return static_cast<TColor>(((ARGB & 0xFFu) << 16) | (ARGB & 0xFF00u) | ((ARGB >> 16) & 0xFFu));
}
// A control colour as the desktop draws it, 0x00RRGGBB: system colours resolved; clNone and clDefault give
// Default.
Cardinal ControlColorToRGB(TColor Color, Cardinal Default = 0xFFFFFF) noexcept;

}  // namespace ht
