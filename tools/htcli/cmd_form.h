// "htcli form": what each kind of form element adds to the command. A file of the element's own registers a
// describer (HTCLI_FORM_ROW); for every element of the document, in document order, the describers are asked in
// turn and the first that answers true gives the element's row. The generic part of the row (checked, disabled,
// valid, value, display value, intrinsic size, the control's bounds) comes from the base input element and the
// control the describer names.
#pragma once

#include <functional>
#include <string>

#include "htcli.h"

namespace ht {
class TWinControl;
}  // namespace ht

namespace htcli {

struct FormRow {
  // The row's "type=" value: the input type without "it", lower case, or "select" / "textarea".
  std::string Type;
  // The native control and its kind ("edit", "number", "datetime", "combo", "list", "memo"); nil and "-" without.
  ht::TWinControl* Control = nullptr;
  std::string ControlKind = "-";
  // With --gtk: "type:ID:TEXT" sets the text through the widget as typing would, "pick:ID:N" chooses item N in the
  // widget. Unset when the element takes no such operation (the command then reports a usage error).
  std::function<void(const ht::String& Text)> TypeText;
  std::function<void(ht::Integer Index)> Pick;
};

// Answers true and fills Row for an element of its kind.
using FormDescriber = std::function<bool(ht::TElement* E, FormRow& Row)>;

struct FormDescriberRegistrar {
  explicit FormDescriberRegistrar(FormDescriber Fn);
};

#define HTCLI_FORM_ROW(fn) \
  static ::htcli::FormDescriberRegistrar HTCLI_CONCAT(htcliFormRow_, __LINE__)(fn)

}  // namespace htcli
