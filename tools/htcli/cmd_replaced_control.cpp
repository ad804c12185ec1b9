// "htcli replaced": what the control element adds. Per "control" element the row
// "control=CLASS|- cname=\"NAME\" x=X y=Y cw=W ch=H visible=0|1" (the hosted control's class and component name, its
// bounds in pixels of the host window and whether it shows; "-" and zeros without a control); the operations
// "set:ID:PROP:VALUE" (a property of the element's control set through the control classes' property table, as
// the program, not markup, would set it) and "get:ID:PROP" (prints "prop ID PROP VALUE"); and, with --gtk, the
// progress bar registered as the chat registers it.
#include <string>

#include "cmd_replaced.h"
#include "elements/control_element.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls.h"
#include "platform/ui/controls/control_classes.h"
#include "platform/ui/controls/progress_bar.h"

namespace htcli {
namespace {

bool ControlRow(ht::THtDocument*, ht::TElement* E, bool, std::string& Row) {
  auto* e = dynamic_cast<ht::TControlElement*>(E);
  if (!e) return false;
  const ht::TWinControl* c = e->Control();
  if (!c) {
    Row = "control=- cname=\"\" x=0 y=0 cw=0 ch=0 visible=0";
    return true;
  }
  Row = "control=" + ht::Utf16ToUtf8(c->ClassName()) + " cname=\"" + ht::Utf16ToUtf8(c->Name()) +
        "\" x=" + std::to_string(c->Left()) + " y=" + std::to_string(c->Top()) + " cw=" + std::to_string(c->Width()) +
        " ch=" + std::to_string(c->Height()) + " visible=" + (c->Visible() ? "1" : "0");
  return true;
}

// "ID:PROP" or "ID:PROP:VALUE" (the value may hold ":"); the element's control and the property.
struct TTarget {
  std::string Id, Prop, Value;
  ht::TWinControl* Control = nullptr;
  const ht::TReflectMember* Member = nullptr;
};

TTarget Target(ht::THtDocument* Doc, const std::string& Kind, const std::string& Arg, bool WithValue) {
  TTarget t;
  const size_t first = Arg.find(':');
  const size_t second = first == std::string::npos ? std::string::npos : Arg.find(':', first + 1);
  const bool ok = first != std::string::npos && first > 0 && (WithValue ? second != std::string::npos && second > first + 1
                                                                        : second == std::string::npos && first + 1 < Arg.size());
  if (!ok) throw UsageError("bad operation " + Kind + ":" + Arg + "; usage: htcli " + kReplacedUsage);
  t.Id = Arg.substr(0, first);
  t.Prop = WithValue ? Arg.substr(first + 1, second - first - 1) : Arg.substr(first + 1);
  if (WithValue) t.Value = Arg.substr(second + 1);
  auto* e = dynamic_cast<ht::TControlElement*>(ElementByRef(Doc, t.Id, kReplacedUsage));
  if (!e) throw std::runtime_error(t.Id + " is not a control element");
  t.Control = e->Control();
  if (!t.Control) throw std::runtime_error(t.Id + " has no control");
  t.Member = ht::FindControlProperty(t.Control, ht::Utf8ToUtf16(t.Prop));
  if (!t.Member) throw std::runtime_error("the control of " + t.Id + " has no property " + t.Prop);
  return t;
}

void SetOp(ht::THtDocument* Doc, const std::string& Arg, bool) {
  TTarget t = Target(Doc, "set", Arg, true);
  if (!ht::SetControlPropertyText(t.Control, *t.Member, ht::Utf8ToUtf16(t.Value)))
    throw std::runtime_error("cannot set " + t.Prop + " of the control of " + t.Id + " to " + t.Value);
}

void GetOp(ht::THtDocument* Doc, const std::string& Arg, bool) {
  TTarget t = Target(Doc, "get", Arg, false);
  const std::string line =
      "prop " + t.Id + " " + t.Prop + " " + ht::Utf16ToUtf8(ht::ControlPropertyText(t.Control, *t.Member)) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void Setup(bool Gtk) {
  if (Gtk) ht::RegisterProgressBarClass();
}

}  // namespace

HTCLI_REPLACED_ROW(ControlRow);
HTCLI_REPLACED_OP("set", SetOp);
HTCLI_REPLACED_OP("get", GetOp);
HTCLI_REPLACED_SETUP(Setup);

}  // namespace htcli
