// The pointer from the shell. "mouse FILE.html [--width N] [--height N] [--select] STEP..." lays the document out
// and paints it once on the test canvas as "htcli hit" does, then hands each step to the document's mouse entry
// points in viewport pixels, painting again after a step that asked for it:
//
//   down X,Y[,MODS] | up X,Y[,MODS] | move X,Y[,MODS] | wheel X,Y,DELTA[,MODS]
//
// MODS are letters: s Shift, c Ctrl, a Alt, l left, r right, m middle, d double, t touch; down and up without a
// button letter press the left button. --select turns the document's selection on (it is off otherwise).
//
// As it happens, one line per dispatched element event, per script run and per host click:
//
//   event NAME LABEL          an element event dispatched to LABEL
//   run LABEL NAME "SCRIPT"   the element's "on" attribute script handed to the script adapter
//   click LABEL               the host's click handler
//
// then the state the steps left:
//
//   hover LABEL|-
//   cursor N
//   selection START-LABEL POS END-LABEL POS     ("-" for a missing end)
//
// Labels are those of "htcli tree"; a text element is its parent's label followed by ">#text".
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/document_companions.h"
#include "htcli.h"
#include "layout/element.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kMouseUsage =
    "mouse FILE.html [--width N] [--height N] [--select] STEP... (STEP: down|up|move X,Y[,MODS] or wheel "
    "X,Y,DELTA[,MODS]; MODS letters s c a l r m d t)";

// The events the document and its elements raise; each element gets a listener for every one, so that the
// dispatch of any of them reaches the logging adapter.
const char16_t* const kEventNames[] = {u"mouseover", u"mouseout",  u"mousemove", u"mousedown", u"mouseup",
                                       u"click",     u"dblclick",  u"dragstart", u"dragenter", u"dragleave",
                                       u"drop",      u"dragend",   u"resize",    u"resizeend", u"transitionend",
                                       u"scroll",    u"change"};

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

std::string Label(ht::THtDocument* d, ht::TElement* e) {
  if (!e) return "-";
  if (e->IsTextNode() && e->Parent()) return ElementLabel(d, e->Parent()) + ">#text";
  return ElementLabel(d, e);
}

// A listener's handler: the event it was registered for.
class TEventName : public ht::TObject {
 public:
  explicit TEventName(ht::String AName) : Name(std::move(AName)) {}
  ht::String Name;
};

// Prints what the dispatch hands to scripts. An attribute script runs before the element's listener for the same
// event: the event line is printed with the script's, and the listener call that follows is not printed again.
class TLoggingAdapter : public ht::THtScriptAdapter {
 public:
  using ht::THtScriptAdapter::THtScriptAdapter;

  void Run(ht::TElement* Element, const ht::String& Event, const ht::String& Script) override {
    Print("event " + ht::Utf16ToUtf8(Event) + " " + Label(Document, Element));
    Print("run " + Label(Document, Element) + " " + ht::Utf16ToUtf8(Event) + " \"" + ht::Utf16ToUtf8(Script) +
          "\"");
    FPrinted = Element;
    FPrintedEvent = Event;
  }

  using ht::THtScriptAdapter::RunFunction;
  void RunFunction(ht::THtScriptValue& Result, ht::TElement* Element, ht::TObject* Func,
                   const ht::THtScriptValues&) override {
    Result = ht::THtScriptValue();
    auto* name = dynamic_cast<TEventName*>(Func);
    if (!name) return;
    const bool printed = FPrinted == Element && FPrintedEvent == name->Name;
    FPrinted = nullptr;
    if (!printed) Print("event " + ht::Utf16ToUtf8(name->Name) + " " + Label(Document, Element));
  }

 private:
  ht::TElement* FPrinted = nullptr;
  ht::String FPrintedEvent;
};

struct TStep {
  enum TKind { Down, Up, Move, Wheel };
  TKind Kind = Move;
  ht::Integer X = 0, Y = 0, Delta = 0;
  ht::TShiftState Shift;
};

ht::Integer Whole(const std::string& value) {
  const double v = ParseNumber(value);
  if (!(std::abs(v) <= 1e6) || v != std::trunc(v))
    throw UsageError("not a whole coordinate: " + value + "; usage: htcli " + kMouseUsage);
  return static_cast<ht::Integer>(v);
}

TStep ParseStep(const std::string& kind, const std::string& value) {
  TStep step;
  if (kind == "down")
    step.Kind = TStep::Down;
  else if (kind == "up")
    step.Kind = TStep::Up;
  else if (kind == "move")
    step.Kind = TStep::Move;
  else if (kind == "wheel")
    step.Kind = TStep::Wheel;
  else
    throw UsageError("unknown step " + kind + "; usage: htcli " + kMouseUsage);
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(',', start);
    parts.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const size_t numbers = step.Kind == TStep::Wheel ? 3 : 2;
  if (parts.size() < numbers || parts.size() > numbers + 1)
    throw UsageError("bad step " + kind + " " + value + "; usage: htcli " + kMouseUsage);
  step.X = Whole(parts[0]);
  step.Y = Whole(parts[1]);
  if (step.Kind == TStep::Wheel) step.Delta = Whole(parts[2]);
  bool button = false;
  if (parts.size() > numbers)
    for (char c : parts[numbers]) {
      switch (c) {
        case 's': step.Shift.Include(ht::ssShift); break;
        case 'c': step.Shift.Include(ht::ssCtrl); break;
        case 'a': step.Shift.Include(ht::ssAlt); break;
        case 'l': step.Shift.Include(ht::ssLeft), button = true; break;
        case 'r': step.Shift.Include(ht::ssRight), button = true; break;
        case 'm': step.Shift.Include(ht::ssMiddle), button = true; break;
        case 'd': step.Shift.Include(ht::ssDouble); break;
        case 't': step.Shift.Include(ht::ssTouch); break;
        default: throw UsageError(std::string("unknown modifier ") + c + "; usage: htcli " + kMouseUsage);
      }
    }
  if (!button && (step.Kind == TStep::Down || step.Kind == TStep::Up)) step.Shift.Include(ht::ssLeft);
  return step;
}

int MouseCommand(const Args& args) {
  if (args.empty()) throw UsageError(std::string("usage: htcli ") + kMouseUsage);
  ht::Integer width = 800, height = 600;
  bool select = false;
  std::vector<TStep> steps;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--select") {
      select = true;
    } else if (args[i] == "--width" || args[i] == "--height") {
      if (i + 1 >= args.size()) throw UsageError(std::string("usage: htcli ") + kMouseUsage);
      (args[i] == "--width" ? width : height) = WholeArgument(args[i + 1], 1e6, kMouseUsage);
      ++i;
    } else {
      if (i + 1 >= args.size()) throw UsageError("step " + args[i] + " without a point; usage: htcli " + kMouseUsage);
      steps.push_back(ParseStep(args[i], args[i + 1]));
      ++i;
    }
  }
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = LayOutFile(args[0], width, height);
  ht::THtDocument* d = doc.get();
  (void)PaintOnce(d, width, height);

  TLoggingAdapter adapter(d);
  d->SetScriptAdapter(&adapter);
  d->EnableAttributeScripts = true;
  d->EnableSelection = select;
  std::vector<std::unique_ptr<TEventName>> names;
  for (const char16_t* name : kEventNames) names.push_back(std::make_unique<TEventName>(name));
  EachElementInOrder(d, true, [&](ht::TElement* e, size_t) {
    for (const auto& name : names) e->AddEventListener(name->Name, name.get());
  });
  d->OnClick = [d](ht::TObject* Sender) { Print("click " + Label(d, dynamic_cast<ht::TElement*>(Sender))); };
  // A repaint asked for while a step runs is done once the step has returned.
  bool repaint = false;
  d->OnRepaint = [&repaint](ht::TObject*) { repaint = true; };

  for (const TStep& step : steps) {
    switch (step.Kind) {
      case TStep::Down: d->OnMouseDown(step.X, step.Y, true, step.Shift); break;
      case TStep::Up: d->OnMouseDown(step.X, step.Y, false, step.Shift); break;
      case TStep::Move: d->OnMouseMove(step.X, step.Y, step.Shift); break;
      case TStep::Wheel: d->OnMouseWheel(step.Shift, step.Delta, ht::TPoint{step.X, step.Y}); break;
    }
    if (repaint || d->NeedRepaint || d->NeedRecalc) {
      if (d->Changed) d->RecalcStyles();
      if (d->NeedRecalc) d->Recalc();
      (void)PaintOnce(d, width, height);
      d->NeedRepaint = false;
      repaint = false;
    }
  }

  Print("hover " + Label(d, d->FHoverElement));
  Print("cursor " + std::to_string(d->Cursor));
  // The ends in the order the user made them: a backward drag prints its start after its end in the document.
  ht::TDocSelection* sel = d->Selection.get();
  const bool none = !sel->StartElement() || !sel->EndElement();
  Print("selection " + Label(d, none ? nullptr : sel->StartElement()) + " " +
        std::to_string(none ? 0 : sel->StartPos) + " " + Label(d, none ? nullptr : sel->EndElement()) + " " +
        std::to_string(none ? 0 : sel->EndPos));
  d->OnRepaint = nullptr;
  d->OnClick = nullptr;
  d->SetScriptAdapter(nullptr);
  return 0;
}

}  // namespace

HTCLI_COMMAND("mouse", kMouseUsage, MouseCommand);

}  // namespace htcli
