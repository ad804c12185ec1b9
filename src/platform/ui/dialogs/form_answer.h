// A dialog's answer as a flat JSON object: control names (or the dialog's own fields) to strings, numbers, true or
// false. Drivers and tests answer the forms of the editing tools with it in the user's place; the reader is strict
// (anything else is refused whole) because the text comes from outside.
#pragma once

#include <utility>
#include <vector>

#include "platform/rtl/types.h"

namespace ht {

struct TFormAnswerValue {
  enum TKind { akString, akNumber, akBoolean };
  TKind Kind = akString;
  String Text;          // akString
  double Number = 0;    // akNumber
  Boolean Flag = false; // akBoolean
};

using TFormAnswer = std::vector<std::pair<String, TFormAnswerValue>>;

// False, Out untouched, unless JSON is one object whose members are strings, finite numbers, true or false (no
// nesting, no null, no duplicate names, at most 256 members).
Boolean ParseFormAnswer(const String& JSON, TFormAnswer& Out);
// The member of that name; nil when absent.
const TFormAnswerValue* FindFormAnswer(const TFormAnswer& Answer, StringView Name);
// The object as JSON text (strings escaped; numbers in shortest round-trip form).
String FormAnswerJSON(const TFormAnswer& Answer);

}  // namespace ht
