// The document's selection from the shell. "selection FILE.html [--width N] START END [OP...]" lays the document out
// and paints it once on the test canvas as "htcli hit" does, sets the two ends, runs the operations in order and
// prints what the selection answers.
//
// An end is REF:POS: REF an element id, or ID>K for the K-th child node of that element (from 0, text nodes
// counted); POS the position in it (text: 1-based character index; any other element: 0 before it, 1 after it).
// Each end's position is set before its element, through the setters, so an end that the cell-mode update turns into
// a cell takes the cell positions. Operations:
//
//   save  restore  all  shrink  invert      SaveSelection, RestoreSelection, SelectAll, ShrinktoText, Invert
//   reparse                                 a fresh document of the same file takes over what save kept
//   abs=S,E                                 AbsoluteStart := S, then AbsoluteEnd := E
//   text=STRING                             Text := STRING (the document is laid out again)
//
// Output, one "Name: value" line each: Empty, Inverted, CellMode, SingleTable, Real (start label and position, end
// label and position), AbsoluteStart, AbsoluteEnd, AllSelected, InSelection, FullSelected, PartiallyInSelection (the
// elements answering true, in document order), TopElement, TopCell, SelectedTable, SelectedRows, SelectedCols,
// FirstCell, LastCell, LastSelected, SelectedFontCount, VisibleLength, then Text and HTML (the document's selected
// text and selected HTML, JSON-quoted). Booleans are 0 or 1; no element, an empty list and the top element of an
// empty selection are "-". Labels are those of "htcli tree"; a text node is its parent's label followed by ">#text".
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "htcli.h"
#include "layout/element.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kUsage =
    "selection FILE.html [--width N] START END [OP...]  (ends REF:POS, REF an id or ID>K; OP save, reparse, restore, "
    "all, shrink, invert, abs=S,E, text=STRING)";

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

std::string Label(ht::THtDocument* d, ht::TElement* e) { return ElementOrTextLabel(d, e); }

// A whole number in the Integer range.
ht::Integer Whole(const std::string& value) {
  const double v = ParseNumber(value);
  if (!(std::abs(v) <= 2147483647.0) || v != std::trunc(v))
    throw UsageError("not a whole number: " + value + "; usage: htcli " + kUsage);
  return static_cast<ht::Integer>(v);
}

struct TEnd {
  ht::TElement* E;
  ht::Integer Pos;
};

TEnd ReadEnd(ht::THtDocument* d, const std::string& text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0)
    throw UsageError("not an end REF:POS: " + text + "; usage: htcli " + kUsage);
  const ht::Integer pos = Whole(text.substr(colon + 1));
  return TEnd{ElementByRef(d, text.substr(0, colon), kUsage), pos};
}

std::string Bool(bool b) { return b ? "1" : "0"; }

// The labels of the elements (text nodes included) for which Test answers true, in document order.
template <typename F>
std::string Matching(ht::THtDocument* d, F Test) {
  std::string out;
  EachElementInOrder(d, true, [&](ht::TElement* e, size_t) {
    if (Test(e)) out += (out.empty() ? "" : " ") + Label(d, e);
  });
  return out.empty() ? "-" : out;
}

void Report(ht::THtDocument* d) {
  ht::TDocSelection& s = *d->Selection;
  Print("Empty: " + Bool(s.Empty()));
  Print("Inverted: " + Bool(s.Inverted()));
  Print("CellMode: " + Bool(s.CellMode));
  Print("SingleTable: " + Bool(s.SingleTable));
  if (!s.RealStartElement() || !s.RealEndElement())
    Print("Real: -");
  else
    Print("Real: " + Label(d, s.RealStartElement()) + " " + std::to_string(s.RealStartPos()) + " " +
          Label(d, s.RealEndElement()) + " " + std::to_string(s.RealEndPos()));
  Print("AbsoluteStart: " + std::to_string(s.AbsoluteStart()));
  Print("AbsoluteEnd: " + std::to_string(s.AbsoluteEnd()));
  Print("AllSelected: " + Bool(s.AllSelected()));
  Print("InSelection: " + Matching(d, [&](ht::TElement* e) { return s.InSelection(e); }));
  Print("FullSelected: " + Matching(d, [&](ht::TElement* e) { return s.FullSelected(e); }));
  Print("PartiallyInSelection: " + Matching(d, [&](ht::TElement* e) { return s.PartiallyInSelection(e); }));
  Print("TopElement: " + (s.Empty() ? std::string("-") : Label(d, s.TopElement())));
  Print("TopCell: " + Label(d, s.TopCell()));
  Print("SelectedTable: " + Label(d, s.SelectedTable()));
  Print("SelectedRows: " + std::to_string(s.SelectedRows()));
  Print("SelectedCols: " + std::to_string(s.SelectedCols()));
  Print("FirstCell: " + Label(d, s.FirstCell()));
  Print("LastCell: " + Label(d, s.LastCell()));
  Print("LastSelected: " + Label(d, s.LastSelected()));
  Print("SelectedFontCount: " + std::to_string(s.SelectedFontCount()));
  Print("VisibleLength: " + std::to_string(s.VisibleLength()));
  Print("Text: " + JsonQuoted(d->SelectedText()));
  Print("HTML: " + JsonQuoted(d->GetSelectedHTML()));
}

std::unique_ptr<ht::THtDocument> Open(const std::string& path, ht::Integer width, ht::Integer height) {
  std::unique_ptr<ht::THtDocument> doc = LayOutFile(path, width, height);
  (void)PaintOnce(doc.get(), width, height);
  return doc;
}

int SelectionCommand(const Args& args) {
  ht::Integer width = 800;
  const ht::Integer height = 600;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--width") {
      if (i + 1 >= args.size()) throw UsageError(std::string("usage: htcli ") + kUsage);
      width = SizeArgument(args[++i], kUsage);
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() < 3) throw UsageError(std::string("usage: htcli ") + kUsage);
  const std::string& path = rest[0];
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = Open(path, width, height);
  const TEnd start = ReadEnd(doc.get(), rest[1]);
  const TEnd end = ReadEnd(doc.get(), rest[2]);
  {
    ht::TDocSelection& s = *doc->Selection;
    s.StartPos = start.Pos;
    s.SetStartElement(start.E);
    s.EndPos = end.Pos;
    s.SetEndElement(end.E);
  }
  for (size_t i = 3; i < rest.size(); ++i) {
    const std::string& op = rest[i];
    ht::TDocSelection& s = *doc->Selection;
    if (op == "save") {
      s.SaveSelection();
    } else if (op == "restore") {
      s.RestoreSelection();
    } else if (op == "all") {
      s.SelectAll();
    } else if (op == "shrink") {
      s.ShrinktoText();
    } else if (op == "invert") {
      s.Invert();
    } else if (op == "reparse") {
      std::unique_ptr<ht::THtDocument> fresh = Open(path, width, height);
      fresh->Selection->FSavedStart = s.FSavedStart;
      fresh->Selection->FSavedEnd = s.FSavedEnd;
      fresh->Selection->FSavedCellMode = s.FSavedCellMode;
      doc = std::move(fresh);
    } else if (op.rfind("abs=", 0) == 0) {
      const std::string v = op.substr(4);
      const size_t comma = v.find(',');
      if (comma == std::string::npos) throw UsageError("not abs=S,E: " + op + "; usage: htcli " + kUsage);
      s.SetAbsoluteStart(Whole(v.substr(0, comma)));
      s.SetAbsoluteEnd(Whole(v.substr(comma + 1)));
    } else if (op.rfind("text=", 0) == 0) {
      s.SetText(FromUtf8(op.substr(5)));
    } else {
      throw UsageError("unknown operation " + op + "; usage: htcli " + kUsage);
    }
  }
  Report(doc.get());
  return 0;
}

}  // namespace

std::string ElementOrTextLabel(ht::THtDocument* doc, ht::TElement* e) {
  if (!e) return "-";
  if (e->IsTextNode() && e->Parent()) return ElementLabel(doc, e->Parent()) + ">#text";
  return ElementLabel(doc, e);
}

ht::TElement* ElementByRef(ht::THtDocument* doc, const std::string& text, const char* usage) {
  std::string ref = text;
  long long child = -1;
  if (const size_t gt = ref.find('>'); gt != std::string::npos) {
    const double v = ParseNumber(ref.substr(gt + 1));
    if (!(v >= 0 && v <= 2147483647.0) || v != std::trunc(v))
      throw UsageError("not a child index: " + text + "; usage: htcli " + usage);
    child = static_cast<long long>(v);
    ref = ref.substr(0, gt);
  }
  const ht::String id = FromUtf8(ref);
  ht::TElement* e = nullptr;
  EachElementInOrder(doc, false, [&](ht::TElement* x, size_t) {
    if (!e && x != doc && x->GetAttribute(u"id") == id) e = x;
  });
  if (!e) throw UsageError("no element with id " + ref);
  if (child >= 0) {
    if (child >= e->Count()) throw UsageError(ref + " has no child " + std::to_string(child));
    ht::TElement* c = ht::AsElement(e->GetNode(static_cast<ht::Integer>(child)));
    if (!c) throw UsageError(ref + ">" + std::to_string(child) + " is no element");
    e = c;
  }
  return e;
}

HTCLI_COMMAND("selection", kUsage, SelectionCommand);

}  // namespace htcli
