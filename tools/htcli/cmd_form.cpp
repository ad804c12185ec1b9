// Forms from the shell. "form FILE.html [--gtk] [OP]..." lays the file out and paints it: on the test canvas without
// a host (no native controls), or with --gtk in the viewer control in an 800 x 600 window on the display, where
// inputs, selects and text areas get their controls. Then the operations run in order:
//
//   click:ID          press and release through the document at the centre of ID's first line rectangle
//   value:ID:TEXT     the element's value set (SetValue)
//   disable:ID        the element disabled (SetDisabled)
//   type:ID:TEXT      (--gtk) the text set through the control's widget as typing would
//   pick:ID:N         (--gtk) item N chosen in the control's widget
//
// and the document restyles and paints again. Printed: "event NAME LABEL" for each element event as it runs, then
// for each form element in document order
//
//   LABEL type=T checked=0|1 disabled=0|1 valid=0|1 value="V" display="D" w=W h=H
//
// (value and display as JSON strings; w and h the intrinsic size), with --gtk followed by
// " control=KIND x=X y=Y cw=W ch=H visible=0|1" (the control's bounds in device pixels on the host; "control=-"
// alone without one). Labels are those of "htcli tree".
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cmd_form.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "document/document_startup.h"
#include "elements/forms/input_element.h"
#include "htcli.h"
#include "layout/element_style.h"
#include "markup/html_parser.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer_window.h"

namespace htcli {

namespace {

constexpr const char* kFormUsage =
    "form FILE.html [--gtk] [OP]... (OP: click:ID, value:ID:TEXT, disable:ID; with --gtk also type:ID:TEXT, "
    "pick:ID:N)";

std::vector<FormDescriber>& Describers() {
  static std::vector<FormDescriber> list;
  return list;
}

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The element events an element may run; each element gets a listener for every one.
const char16_t* const kEventNames[] = {u"change", u"focus",    u"blur",      u"click",   u"mousedown",
                                       u"mouseup", u"dblclick", u"mouseover", u"mouseout"};

class TEventName : public ht::TObject {
 public:
  explicit TEventName(ht::String AName) : Name(std::move(AName)) {}
  ht::String Name;
};

// Prints every element event as its listener runs.
class TFormEventLog : public ht::THtScriptAdapter {
 public:
  using ht::THtScriptAdapter::THtScriptAdapter;
  using ht::THtScriptAdapter::RunFunction;
  void RunFunction(ht::THtScriptValue& Result, ht::TElement* Element, ht::TObject* Func,
                   const ht::THtScriptValues&) override {
    Result = ht::THtScriptValue();
    if (auto* name = dynamic_cast<TEventName*>(Func))
      Print("event " + ht::Utf16ToUtf8(name->Name) + " " + ElementLabel(Document, Element));
  }
};

struct TOp {
  std::string Kind, Id, Text;
};

TOp ParseOp(const std::string& arg, bool gtk) {
  TOp op;
  const size_t first = arg.find(':');
  if (first == std::string::npos) throw UsageError("bad operation " + arg + "; usage: htcli " + kFormUsage);
  op.Kind = arg.substr(0, first);
  const bool withText = op.Kind == "value" || op.Kind == "type" || op.Kind == "pick";
  if (op.Kind != "click" && op.Kind != "disable" && !withText)
    throw UsageError("unknown operation " + op.Kind + "; usage: htcli " + kFormUsage);
  if ((op.Kind == "type" || op.Kind == "pick") && !gtk)
    throw UsageError(op.Kind + " needs --gtk; usage: htcli " + kFormUsage);
  if (withText) {
    const size_t second = arg.find(':', first + 1);
    if (second == std::string::npos) throw UsageError("bad operation " + arg + "; usage: htcli " + kFormUsage);
    op.Id = arg.substr(first + 1, second - first - 1);
    op.Text = arg.substr(second + 1);
  } else {
    op.Id = arg.substr(first + 1);
  }
  if (op.Id.empty()) throw UsageError("bad operation " + arg + "; usage: htcli " + kFormUsage);
  return op;
}

bool Describe(ht::TElement* e, FormRow& row) {
  for (const FormDescriber& d : Describers())
    if (d(e, row)) return true;
  return false;
}

ht::TBaseInputElement* FormElement(ht::THtDocument* doc, const std::string& id) {
  ht::TElement* e = ElementByRef(doc, id, kFormUsage);
  if (!ht::Is<ht::TBaseInputElement>(e)) throw std::runtime_error(id + " is not a form element");
  return static_cast<ht::TBaseInputElement*>(e);
}

// The press and the release at the centre of the element's first line rectangle, in viewport pixels.
void ClickAt(ht::THtDocument* doc, ht::TElement* e) {
  const ht::TRectF r = e->Rects(0);
  const ht::TPoint p = e->ClientToDestCanvas(
      ht::TPoint{static_cast<ht::Integer>((r.Left + r.Right) / 2), static_cast<ht::Integer>((r.Top + r.Bottom) / 2)});
  doc->OnMouseDown(p.X, p.Y, true, ht::TShiftState{ht::ssLeft});
  doc->OnMouseDown(p.X, p.Y, false, ht::TShiftState{ht::ssLeft});
}

void RunOp(ht::THtDocument* doc, const TOp& op) {
  // A click goes through the document to any element: a label passes it on to its input.
  if (op.Kind == "click") {
    ClickAt(doc, ElementByRef(doc, op.Id, kFormUsage));
    return;
  }
  ht::TBaseInputElement* e = FormElement(doc, op.Id);
  if (op.Kind == "value") {
    e->SetValue(FromUtf8(op.Text));
  } else if (op.Kind == "disable") {
    e->SetDisabled(true);
  } else {
    FormRow row;
    (void)Describe(e, row);
    if (op.Kind == "type") {
      if (!row.TypeText) throw std::runtime_error(op.Id + " takes no typing (no text control)");
      row.TypeText(FromUtf8(op.Text));
    } else {
      if (!row.Pick) throw std::runtime_error(op.Id + " has no items to pick");
      const double n = ParseNumber(op.Text);
      if (!(n >= 0 && n < 1e6) || n != static_cast<ht::Integer>(n))
        throw UsageError("not an item number: " + op.Text + "; usage: htcli " + kFormUsage);
      row.Pick(static_cast<ht::Integer>(n));
    }
  }
}

std::string Flag(bool v) { return v ? "1" : "0"; }

void PrintRows(ht::THtDocument* doc, bool gtk) {
  EachElementInOrder(doc, false, [&](ht::TElement* e, size_t) {
    if (!ht::Is<ht::TBaseInputElement>(e)) return;
    auto* input = static_cast<ht::TBaseInputElement*>(e);
    FormRow row;
    if (!Describe(e, row)) row.Type = ht::Utf16ToUtf8(ht::LowerCase(e->Tag()));
    ht::Integer w = 0, h = 0;
    ht::Boolean ratio = false;
    if (!e->HasIntrinsicSize(w, h, ratio)) w = h = 0;
    const ht::TElementStyle* s = e->Style();
    std::string line = ElementLabel(doc, e) + " type=" + row.Type + " checked=" + Flag(e->Flags.Contains(ht::efChecked)) +
                       " disabled=" + Flag(input->GetDisabled()) +
                       " valid=" + Flag(s && s->CurrentPC.Contains(ht::pcValid)) + " value=" + JsonQuoted(input->GetValue()) +
                       " display=" + JsonQuoted(input->GetDisplayValue()) + " w=" + std::to_string(w) +
                       " h=" + std::to_string(h);
    if (gtk) {
      line += " control=" + (row.Control ? row.ControlKind : std::string("-"));
      if (ht::TWinControl* c = row.Control)
        line += " x=" + std::to_string(c->Left()) + " y=" + std::to_string(c->Top()) +
                " cw=" + std::to_string(c->Width()) + " ch=" + std::to_string(c->Height()) +
                " visible=" + Flag(c->Visible());
    }
    Print(line);
  });
}

// Listeners for every element, printing through the adapter; undone before the document goes.
struct TEventLogging {
  ht::THtDocument* Doc;
  TFormEventLog Adapter;
  std::vector<std::unique_ptr<TEventName>> Names;
  explicit TEventLogging(ht::THtDocument* D) : Doc(D), Adapter(D) {
    Doc->SetScriptAdapter(&Adapter);
    for (const char16_t* name : kEventNames) Names.push_back(std::make_unique<TEventName>(name));
    EachElementInOrder(Doc, false, [&](ht::TElement* e, size_t) {
      for (const auto& n : Names) e->AddEventListener(n->Name, n.get());
    });
  }
  ~TEventLogging() { Doc->SetScriptAdapter(nullptr); }
};

int HeadlessForm(const std::string& path, const std::vector<TOp>& ops) {
  LayoutLayerUse layers;
  constexpr ht::Integer kWidth = 800, kHeight = 600;
  std::unique_ptr<ht::THtDocument> doc = LayOutFile(path, kWidth, kHeight);
  (void)PaintOnce(doc.get(), kWidth, kHeight);
  {
    TEventLogging logging(doc.get());
    for (const TOp& op : ops) RunOp(doc.get(), op);
    doc->RecalcStyles();
    doc->Recalc();
    (void)PaintOnce(doc.get(), kWidth, kHeight);
    PrintRows(doc.get(), false);
  }
  return 0;
}

int GtkForm(const std::string& path, const std::vector<TOp>& ops) {
  BackendsUse backends;
  TDocumentLayerUse layers;
  ht::HtRequireDisplay();
  const ht::String html = ht::DecodeMarkupBytes(ReadInput(path));
  auto window = std::make_unique<TViewerWindow>([](ht::TComponent* Owner) { return new ht::THtPanel(Owner); });
  window->Panel->LoadFromString(html);
  ht::THtDocument* doc = window->ShowPainted();
  {
    TEventLogging logging(doc);
    for (const TOp& op : ops) {
      RunOp(doc, op);
      (void)ht::HtProcessMessages();
    }
    window->Repaint();
    PrintRows(doc, true);
  }
  CloseViewerWindow(std::move(window));
  return 0;
}

int FormCommand(const Args& args) {
  if (args.empty()) throw UsageError(std::string("usage: htcli ") + kFormUsage);
  bool gtk = false;
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--gtk") gtk = true;
  std::vector<TOp> ops;
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i] != "--gtk") ops.push_back(ParseOp(args[i], gtk));
  return gtk ? GtkForm(args[0], ops) : HeadlessForm(args[0], ops);
}

// The input element's row.
bool DescribeInput(ht::TElement* E, FormRow& Row) {
  if (!ht::Is<ht::TInputElement>(E)) return false;
  auto* input = static_cast<ht::TInputElement*>(E);
  std::string type = ht::Utf16ToUtf8(ht::LowerCase(ht::EnumName(input->InputType)));
  if (type.rfind("it", 0) == 0) type.erase(0, 2);
  Row.Type = type;
  Row.Control = input->Control();
  Row.ControlKind = ht::Utf16ToUtf8(input->ControlKind());
  if (Row.Control) Row.TypeText = [input](const ht::String& Text) { input->TypeText(Text); };
  return true;
}

}  // namespace

FormDescriberRegistrar::FormDescriberRegistrar(FormDescriber Fn) { Describers().push_back(std::move(Fn)); }

HTCLI_COMMAND("form", kFormUsage, FormCommand);
HTCLI_FORM_ROW(DescribeInput);

}  // namespace htcli
