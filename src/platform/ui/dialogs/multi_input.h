// A modal dialog with one labelled text field per prompt, built in code for one use and freed by the same call.
// Its geometry follows the form font: X is the width of "W", Y the height of "Hj" plus one; the labels stand in one
// column as wide as the widest prompt plus X, the fields beside them with their text baselines level with the
// labels' last lines, OK (the default button) and Cancel (Escape) below. A prompt whose first character is a
// control character (followed by at least one more) is a password prompt: the character is not shown and the
// field shows "*" for each character typed.
//
// Like the other editing dialogs it asks the edit-dialog hook first (kind "multi", the values as a JSON array of
// strings). Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/geometry.h"
#include "platform/rtl/types.h"

namespace ht {

class TWinControl;

// What the layout is computed from: the unit sizes, each label's natural size, the font's ascent, the field's
// height and the distance from its top to its text area.
struct TMultiInputMetrics {
  Integer X = 0;
  Integer Y = 0;
  std::vector<Integer> LabelWidths;
  std::vector<Integer> LabelHeights;
  Integer Ascent = 0;
  Integer EditHeight = 0;
  Integer EditClientTop = 0;
};

// Where everything stands, in client pixels (Right and Bottom exclusive).
struct TMultiInputLayout {
  Integer LabelColumn = 0;  // P: the widest label plus X
  Integer ClientWidth = 0;
  Integer ClientHeight = 0;
  std::vector<TRect> Labels;
  std::vector<TRect> Edits;
  TRect Ok;
  TRect Cancel;
};

TMultiInputLayout LayoutMultiInput(const TMultiInputMetrics& M, Integer EditWidth);

// The prompt as its label shows it; Password tells whether it is a password prompt.
String ShownPrompt(const String& Prompt, Boolean& Password);

// The values as a JSON array of strings, and back (False, Values untouched, for text that is no such array).
String MultiInputValuesJSON(const std::vector<String>& Values);
Boolean ParseMultiInputValues(const String& JSON, std::vector<String>& Values);

// Hears the dialog once it is on the screen: its client rectangle on the screen and the layout it was given.
using TMultiInputShown = std::function<void(const TRect& Screen, const TMultiInputLayout& Layout)>;

// Shows the dialog over Owner's window (nil: none). True after OK with Values replaced by the entered texts; False
// with Values unchanged after Cancel, Escape or closing. Prompts and Values must have the same length, at least 1
// (False otherwise, nothing shown). EditWidth is the field column's width in quarters of X.
Boolean MultiInputQuery(const String& Caption, const std::vector<String>& Prompts, std::vector<String>& Values,
                        Integer EditWidth, TWinControl* Owner = nullptr, const TMultiInputShown& OnShown = nullptr);

}  // namespace ht
