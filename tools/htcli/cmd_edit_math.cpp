// The equation editor from the shell, as "htcli edit" commands (the editor's ShowMathEditor and FinalizeEditing,
// and the open equation editor's pointer, paste and undo):
//
//   math:open:ID     the element with that id opened in the equation editor
//   math:finalize    the open equation editor ended (its formula written back)
//   math:click:X,Y   a left press in the equation editor at its client point X,Y
//   math:paste       the equation editor's paste (from the MathML the clipboard offers: offer:application/mathml+xml)
//   math:undo  math:redo
//   math:watch:MS    the window's events handled for at most MS milliseconds (another program's pointer and keys
//                    reach it meanwhile), the math? line printed at the start and whenever it changes; it ends
//                    early once an equation editor, open or opened meanwhile, has closed
//   math?            "mathedit open=1 bounds=L,T,W,H canedit=0|1 editormode=0|1 undo=N redo=N caret=LABEL:POS abs=N
//                    focus=LABEL|- xml="…"" (labels as "htcli math" prints them, xml a JSON string), or
//                    "mathedit open=0" when none is open
#include <string>

#include "edit_tools/math_editor.h"
#include "editor/html_editor.h"
#include "htcli.h"
#include "mathml/math_document.h"
#include "platform/ui/main_loop.h"

namespace htcli {

namespace {

ht::THtMathEditor& OpenMathEditor(ht::THtmlEditor& E) {
  auto* m = dynamic_cast<ht::THtMathEditor*>(E.MathEditor);
  if (!m) throw std::runtime_error("no equation editor is open");
  return *m;
}

ht::TPoint MathPoint(const std::string& S, const char* Usage) {
  const size_t comma = S.find(',');
  if (comma == std::string::npos) throw UsageError("math:click takes X,Y; usage: htcli " + std::string(Usage));
  const double x = ParseNumber(S.substr(0, comma)), y = ParseNumber(S.substr(comma + 1));
  if (x < -1e9 || x > 1e9 || y < -1e9 || y > 1e9) throw UsageError("number out of range: " + S);
  return ht::TPoint{static_cast<ht::Integer>(x), static_cast<ht::Integer>(y)};
}

std::string Flag(bool b) { return b ? "1" : "0"; }

std::string MathState(ht::THtmlEditor& E) {
  auto* m = dynamic_cast<ht::THtMathEditor*>(E.MathEditor);
  if (!m) return "mathedit open=0";
  ht::TMathDocument* d = m->Doc.get();
  const ht::TRect b = m->BoundsRect();
  std::string line = "mathedit open=1 bounds=" + std::to_string(b.Left) + "," + std::to_string(b.Top) + "," +
                     std::to_string(b.Right - b.Left) + "," + std::to_string(b.Bottom - b.Top) +
                     " canedit=" + Flag(m->CanEdit) + " editormode=" + Flag(d && d->EditorMode) +
                     " undo=" + std::to_string(m->StateStack.Count()) + " redo=" + std::to_string(m->RedoStack.Count());
  line += " caret=" + MathElementLabel(m->Current()) + ":" + std::to_string(m->CurrentChar());
  line += " abs=" + std::to_string(d && d->Caret.Element ? d->AbsoluteCaretPosition() : 0);
  line += " focus=" + MathElementLabel(d ? d->FocusedElement : nullptr);
  line += " xml=" + JsonQuoted(d ? d->Code() : ht::String());
  return line;
}

// The main loop runs while the state lines go out as they change, until an equation editor has been open and is
// closed, or the time is up.
void WatchMath(ht::THtmlEditor& E, const std::string& Ms, const char* Usage) {
  const double ms = ParseNumber(Ms);
  if (!(ms >= 0 && ms <= 600000))
    throw UsageError("math:watch takes 0 to 600000 milliseconds; usage: htcli " + std::string(Usage));
  std::string last;
  bool opened = false;
  (void)ht::HtRunMainLoopUntil(
      [&] {
        std::string now = MathState(E);
        if (now != last) {
          PrintLine(now);
          last = std::move(now);
        }
        if (E.MathEditor) opened = true;
        return opened && !E.MathEditor;
      },
      static_cast<ht::Cardinal>(ms));
}

}  // namespace

bool EditMathCommand(ht::THtmlEditor& E, const std::string& Name, const std::string& Arg, const char* Usage) {
  if (Name == "math?") {
    PrintLine(MathState(E));
    return true;
  }
  if (Name != "math") return false;
  const size_t colon = Arg.find(':');
  const std::string what = Arg.substr(0, colon);
  const std::string rest = colon == std::string::npos ? std::string() : Arg.substr(colon + 1);
  if (what == "open" && colon != std::string::npos) {
    ht::THtDocument* doc = E.Doc();
    ht::TElement* e = doc ? doc->GetElementbyId(FromUtf8(rest)) : nullptr;
    if (!e) throw std::runtime_error("no element with id " + rest);
    E.ShowMathEditor(e);
  } else if (what == "finalize" && colon == std::string::npos) {
    E.FinalizeEditing();
  } else if (what == "click") {
    const ht::TPoint p = MathPoint(rest, Usage);
    OpenMathEditor(E).MouseDown(ht::mbLeft, ht::TShiftState{ht::ssLeft}, p.X, p.Y);
  } else if (what == "paste" && colon == std::string::npos) {
    OpenMathEditor(E).PastefromClipboard();
  } else if (what == "undo" && colon == std::string::npos) {
    OpenMathEditor(E).Undo();
  } else if (what == "redo" && colon == std::string::npos) {
    OpenMathEditor(E).Redo();
  } else if (what == "watch" && colon != std::string::npos) {
    WatchMath(E, rest, Usage);
  } else {
    throw UsageError("math takes open:ID, finalize, click:X,Y, paste, undo, redo or watch:MS; usage: htcli " +
                     std::string(Usage));
  }
  return true;
}

}  // namespace htcli
