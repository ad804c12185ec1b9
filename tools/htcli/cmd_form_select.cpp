// "htcli form" rows of selects and text areas: their type, their control (a drop-down, a list or a memo), a pick
// that chooses an item as the user does, and text typed into a memo.
#include "cmd_form.h"
#include "elements/forms/select_element.h"
#include "elements/forms/select_element_items.h"
#include "elements/forms/textarea_element.h"
#include "platform/ui/controls/form_controls.h"

namespace {

bool DescribeSelect(ht::TElement* E, htcli::FormRow& Row) {
  if (!ht::Is<ht::TSelectElement>(E)) return false;
  auto* s = static_cast<ht::TSelectElement*>(E);
  Row.Type = "select";
  Row.Control = s->Control();
  if (ht::TComboBox* combo = s->ComboBox()) {
    Row.ControlKind = "combo";
    Row.Pick = [combo](ht::Integer N) { combo->PickItem(N); };
  } else if (ht::TListBox* list = s->ListBox()) {
    Row.ControlKind = "list";
    Row.Pick = [list](ht::Integer N) { list->PickItem(N); };
  }
  return true;
}

bool DescribeTextArea(ht::TElement* E, htcli::FormRow& Row) {
  if (!ht::Is<ht::TTextAreaElement>(E)) return false;
  auto* t = static_cast<ht::TTextAreaElement*>(E);
  Row.Type = "textarea";
  Row.Control = t->Control();
  if (ht::TMemo* memo = t->Control()) {
    Row.ControlKind = "memo";
    // Set through the widget: the memo reports the change as it does for typing.
    Row.TypeText = [memo](const ht::String& Text) { memo->SetText(Text); };
  }
  return true;
}

}  // namespace

HTCLI_FORM_ROW(DescribeSelect);
HTCLI_FORM_ROW(DescribeTextArea);
