// Tracked changes: inserted content sits in an element of class "_added", deleted content in one of class
// "_deleted", each titled with the author in bold and the local date and time. The markers are ordinary markup that
// travels with saved, pasted and sent documents, so whatever a name or a title holds stays text: the author is
// escaped into the title, the title is set as an attribute value (never parsed from attribute text), and the report
// copies a title as markup only when it has the form the editor writes itself.
#include <memory>
#include <set>
#include <vector>

#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_tree.h"
#include "elements/tables/table_elements.h"
#include "layout/text_element.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/strings.h"

namespace ht {

using namespace editor_tree;

namespace {

constexpr Integer kReportContentLength = 200;

Boolean HasClassAbove(TElement* Node, const String& Class) {
  for (TElement* e = Node; e; e = e->Parent())
    if (e->HasClass(Class)) return true;
  return false;
}

// The title as the editor writes it: "<b>", text without "<", "</b> ", text without "<".
Boolean IsEditorTitle(const String& T) {
  static const String open = u"<b>", close = u"</b> ";
  if (T.compare(0, open.size(), open) != 0) return false;
  const size_t end = T.find(close, open.size());
  if (end == String::npos) return false;
  return T.find(u'<', open.size()) == end && T.find(u'<', end + close.size()) == String::npos;
}

// The first Count UTF-16 units of S, one fewer when the cut would split a surrogate pair.
String LeadingUnits(const String& S, Integer Count) {
  if (S.size() <= static_cast<size_t>(Count)) return S;
  size_t n = static_cast<size_t>(Count);
  if (n > 0 && S[n - 1] >= 0xD800 && S[n - 1] <= 0xDBFF) --n;
  return S.substr(0, n);
}

// A marker's text is read exactly while it holds at most this many text units and elements; the inner text of a
// larger one costs its whole subtree at each level of the markers nested in it, which many nested markers around a
// long text multiply into a hang.
constexpr Integer kExactTextLimit = 4096;

// What a report entry shows of E: its inner text, at most Count units of it. A marker beyond the limit shows its
// text runs and line breaks in document order, read only as far as the entry shows (and over at most the limit's
// elements beyond that), so that the report stays linear in the document.
String EntryText(TElement* E, Integer Count) {
  TElement* const end = editor_tree::AfterSubtree(E);
  Integer units = 0, nodes = 0;
  TElement* x = E->NextElement();
  for (; x && x != end; x = x->NextElement()) {
    if (++nodes > kExactTextLimit) break;
    if (TTextElement* t = AsTextElement(x)) units += static_cast<Integer>(t->Text.size());
    if (units > kExactTextLimit) break;
  }
  if (!x || x == end) return LeadingUnits(E->GetInnerText(), Count);
  String text;
  nodes = 0;
  for (x = E->NextElement(); x && x != end && text.size() <= static_cast<size_t>(Count); x = x->NextElement()) {
    if (++nodes > 2 * kExactTextLimit) break;
    if (x->Tag() == u"br")
      text += u"\r\n";
    else if (TTextElement* t = AsTextElement(x))
      text.append(t->Text, 0, static_cast<size_t>(Count) + 1);
  }
  return LeadingUnits(text, Count);
}

// Every child of Parent but Marker (one of them) moved into Marker, in order, in one pass.
void MoveContentInto(TElement* Parent, TElement* Marker) {
  std::vector<TElement*> content;
  for (Integer i = 0; i < Parent->Count(); ++i)
    if (TElement* c = AsElement(Parent->GetNode(i)); c && c != Marker) content.push_back(c);
  Marker->AdoptChildren({}, content);
}

// Rows, cells and their groups stay in a table: a deletion steps into them and marks what they hold.
Boolean StaysInTable(const TElement* E) {
  return OneOf(E->Tag(), {u"td", u"th", u"tr", u"tbody", u"tfoot", u"thead", u"col", u"colgroup"});
}

// A place for the caret: an element and its character position.
struct TCaretPlace {
  TElement* E = nullptr;
  Integer Pos = 0;
};

}  // namespace

Boolean THtEditorCore::IsInAdded(TElement* Node) const { return HasClassAbove(Node, u"_added"); }

Boolean THtEditorCore::IsInDeleted(TElement* Node) const { return HasClassAbove(Node, u"_deleted"); }

TDateTime THtEditorCore::ChangeTime() const { return Now(); }

String THtEditorCore::ChangeTitle() const {
  return u"<b>" + EscapeHTML(fAuthor) + u"</b> " + DateTimeToStr(ChangeTime());
}

void THtEditorCore::SetChangeMarker(TElement* E, const String& Class) {
  if (E->GetAttribute(u"class").empty())
    E->SetAttribute(u"class", Class);
  else
    E->AddClass(Class);
  E->SetAttribute(u"title", ChangeTitle());
}

TElement* THtEditorCore::WrapBodyInMarker(const String& Class) {
  THtDocument* doc = EditorDocument();
  TElement* body = doc ? doc->Body() : nullptr;
  if (!body) return nullptr;
  TElement* div = doc->CreateElement(u"div").release();
  MoveContentInto(body, body->AppendChild(div));
  SetChangeMarker(div, Class);
  return div;
}

void THtEditorCore::RemoveInsertionsIn(TElement* E) {
  if (!E) return;
  std::vector<TElement*> inserted;
  const TElement* const end = AfterSubtree(E);
  for (TElement* x = E->NextElement(); x && x != end;) {
    if (x->HasClass(u"_added")) {
      inserted.push_back(x);
      x = AfterSubtree(x);
    } else {
      x = x->NextElement();
    }
  }
  for (TElement* x : inserted) {
    MoveCaretOutOf(x);
    if (x->Parent()) x->Parent()->DeleteChild(x);
  }
}

TElement* THtEditorCore::MarkAdded(TElement* E) {
  if (!fTrackChanges || !E || IsInAdded(E)) return nullptr;
  TElement* w = WrapBlock(E, u"span", String());
  if (w) SetChangeMarker(w, u"_added");
  return w;
}

TElement* THtEditorCore::MarkDeleted(TElement* E) {
  if (!fTrackChanges || !E || IsInDeleted(E)) return nullptr;
  if (E->Tag() == u"td" || E->Tag() == u"th") {
    // A cell stays in its grid: a span inside it takes its content.
    THtDocument* doc = EditorDocument();
    if (!doc) return nullptr;
    TElement* span = E->Add(doc->CreateElement(u"span").release());
    MoveContentInto(E, span);
    SetChangeMarker(span, u"_deleted");
    return span;
  }
  TElement* w = WrapBlock(E, u"span", String());
  if (w) SetChangeMarker(w, u"_deleted");
  return w;
}

Boolean THtEditorCore::CaretAtDeletedStart() const {
  TElement* cur = fCurrent;
  TElement* parent = cur ? cur->Parent() : nullptr;
  if (!parent) return false;
  // The caret's element is the first one of its parent that shows anything.
  for (Integer i = 0; i < parent->Count(); ++i) {
    TElement* c = AsElement(parent->GetNode(i));
    if (c == cur) break;
    if (c && !(c->IsTextNode() && c->TextEmpty())) return false;
  }
  // Every element from there up to the marker opens its parent.
  TElement* marker = parent;
  while (marker && !marker->HasClass(u"_deleted")) {
    if (marker->ChildIndex() != 0) return false;
    marker = marker->Parent();
  }
  if (!marker || marker->Tag() == u"body") return false;
  const Integer first = Is<TTextElement>(cur) ? static_cast<TTextElement*>(cur)->FirstChar() : 1;
  return Caret.CurrentChar <= first;
}

Boolean THtEditorCore::MarkOrRemoveDeleted(TElement* E) {
  if (!E || !E->Parent() || IsInDeleted(E)) return true;
  if (IsInAdded(E)) {
    MoveCaretOutOf(E);
    E->Parent()->DeleteChild(E);
    return false;
  }
  if (TTextElement* t = AsTextElement(E); t && !t->IsLineBreak() && IsBlankText(t)) return true;
  RemoveInsertionsIn(E);
  if (MarkDeleted(E)) return true;
  std::vector<TElement*> children;
  for (Integer i = 0; i < E->Count(); ++i)
    if (TElement* c = AsElement(E->GetNode(i))) children.push_back(c);
  for (TElement* c : children) (void)MarkOrRemoveDeleted(c);
  return true;
}

void THtEditorCore::MergeDeletionMarkers(TElement* Root) {
  if (!Root) return;
  const auto plainMarker = [](TElement* E) {
    const THtAttributes* a = E ? E->Attributes() : nullptr;
    return a && a->Count() == 2 && E->Tag() == u"span" && E->GetAttribute(u"class") == u"_deleted" &&
           !E->GetAttribute(u"title").empty();
  };
  const TElement* const end = AfterSubtree(Root);
  for (TElement* e = Root->NextElement(); e && e != end; e = e->NextElement()) {
    if (!plainMarker(e)) continue;
    const String title = e->GetAttribute(u"title");
    for (TElement* n = e->Next(); plainMarker(n) && n->GetAttribute(u"title") == title; n = e->Next()) {
      while (n->Count() > 0) e->Add(AsElement(n->GetNode(0)));
      n->Parent()->DeleteChild(n);
    }
  }
}

std::vector<TElement*> THtEditorCore::CellSelectionRest(const std::vector<TElement*>& Cells,
                                                        std::vector<TElement*>& Holders) {
  std::vector<TElement*> rest;
  Holders.clear();
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty() || !sel->CellMode || sel->SingleTable) return rest;
  const std::set<TElement*> cells(Cells.begin(), Cells.end());
  // Every element that holds a selected cell is stepped into: only what lies beside the cells is taken whole.
  std::set<TElement*> holding;
  for (TElement* c : Cells)
    for (TElement* p = c->Parent(); p; p = p->Parent())
      if (!holding.insert(p).second) break;
  for (TElement* c : Cells)
    if (holding.count(c)) Holders.push_back(c);
  TElement* const last = sel->RealEndElement();
  if (!last) return rest;
  const TElement* const stop = AfterSubtree(last);
  // A table selected whole (the start's, or one between) is marked as a table, not cell by cell; the walk starts at
  // the outermost such table around the start.
  const auto wholeTable = [&](TElement* E) {
    return E->Tag() == u"table" && E->Parent() && !ElementInside(last, E) && sel->FullSelected(E) && CanEditElement(E);
  };
  TElement* first = sel->RealStartElement();
  for (TElement* t = TDocSelection::TableOf(first); t && wholeTable(t); t = TDocSelection::TableOf(t)) first = t;
  for (TElement* e = first; e && e != stop;) {
    if (wholeTable(e)) {
      rest.push_back(e);
      e = AfterSubtree(e);
      continue;
    }
    const Boolean tablePart = !OneOf(e->Tag(), {u"td", u"th"}) && (StaysInTable(e) || e->Tag() == u"table");
    if (holding.count(e) || (!cells.count(e) && tablePart)) {
      e = e->NextElement();
      continue;
    }
    if (!cells.count(e) && sel->InSelection(e) && CanEditElement(e)) rest.push_back(e);
    e = AfterSubtree(e);
  }
  // A cell inside a table taken whole goes with it.
  std::set<TElement*> whole;
  for (TElement* e : rest)
    if (e->Tag() == u"table") whole.insert(e);
  const auto inWhole = [&](TElement* C) {
    for (TElement* p = C->Parent(); p; p = p->Parent())
      if (whole.count(p)) return true;
    return false;
  };
  if (!whole.empty())
    for (TElement* c : Cells)
      if (!holding.count(c) && inWhole(c)) Holders.push_back(c);
  return rest;
}

void THtEditorCore::MarkSelectionDeleted(TElement* S, TElement* T, Integer StartPos, Integer EndPos) {
  THtDocument* doc = EditorDocument();
  TDocSelection* sel = Selection();
  if (!doc || !doc->Body() || !sel || !S) return;
  TElement* body = doc->Body();
  const auto asText = [](TElement* E) -> TTextElement* {
    return E && !E->IsLineBreak() && Is<TTextElement>(E) ? static_cast<TTextElement*>(E) : nullptr;
  };
  // Characters From .. To-1 (1-based) of X marked deleted: X keeps them and goes into the marker, the text before
  // and after stays in runs of its own beside it (inside an insertion they go for real). Before and After: where the
  // caret may stand after the kept text before the part, and before the kept text after it.
  const auto markChars = [&](TTextElement* X, Integer From, Integer To, TCaretPlace& Before, TCaretPlace& After) {
    const String s = X->Text;
    const size_t a = std::min(static_cast<size_t>(std::max<Integer>(From, 1) - 1), s.size());
    const size_t b = std::min(static_cast<size_t>(std::max<Integer>(To, 1) - 1), s.size());
    if (a >= b || IsInDeleted(X)) return;
    if (IsInAdded(X)) {
      String rest = s;
      rest.erase(a, b - a);
      X->SetAndPrepareContent(rest.empty() ? String(1, kNbsp) : rest);
      Before = After = {X, static_cast<Integer>(a) + 1};
      return;
    }
    const String left = s.substr(0, a), right = s.substr(b);
    X->SetAndPrepareContent(s.substr(a, b - a));
    if (!left.empty())
      if (TTextElement* l = AddTextElement(X, nullptr, left)) Before = {l, static_cast<Integer>(left.size()) + 1};
    if (!right.empty())
      if (TTextElement* r = AddTextElement(nullptr, X, right)) After = {r, 1};
    (void)MarkDeleted(X);
    if (fCurrent == X) fCurrent = nullptr;
  };
  const auto markOrRemove = [this](auto&&, TElement* E) { return MarkOrRemoveDeleted(E); };
  const auto place = [&](const TCaretPlace& P) {
    fCurrent = P.E;
    Caret.CurrentChar = P.Pos;
  };
  // A start on an element around the end (the body, when cells were taken from the document's start) stands at
  // the first caret stop inside it.
  if (T && T != S && !S->IsLineElement() && ElementInside(T, S))
    if (TElement* first = S->NextLineElement(); first && first->Index <= T->Index) {
      S = first;
      StartPos = first->FirstChar();
    }
  TTextElement* ST = asText(S);
  TTextElement* TT = asText(T);
  // One run: the part split off and marked; the caret after the text kept before it, else before the text after it.
  if (S == T && ST) {
    TCaretPlace before, after;
    markChars(ST, StartPos, EndPos, before, after);
    if (after.E)
      place(after);
    else if (before.E)
      place(before);
    else
      place({ST, static_cast<Integer>(ST->Text.size()) + 1});
    return;
  }
  fCurrent = nullptr;
  TElement* last = nullptr;  // the last element marked, for the caret when no kept text holds it
  // The start: a run selected whole widens to its largest ancestor selected whole (not the body, not a table part);
  // a run selected in part gives its tail. Another start element stays.
  TElement* from = S;
  TElement* A = nullptr;
  if (ST && sel->FullSelected(ST)) {
    A = ST;
    while (A->Parent() && A->Parent() != body && A->Parent()->Parent() && !StaysInTable(A->Parent()) &&
           sel->FullSelected(A->Parent()))
      A = A->Parent();
    from = A;
    if (T && ElementInside(T, A)) T = TT = nullptr;
  }
  // Everything strictly between, planned before anything is wrapped or goes: what holds the end and table parts are
  // stepped into.
  // The walk ends at T, or at the end of T's subtree when T holds the start (a cell selected from inside).
  std::vector<TElement*> between;
  const TElement* const afterT = T ? AfterSubtree(T) : nullptr;
  if (T)
    for (TElement* e = AfterSubtree(from); e && e != T && e != afterT;) {
      if (ElementInside(T, e) || StaysInTable(e)) {
        e = e->NextElement();
        continue;
      }
      between.push_back(e);
      e = AfterSubtree(e);
    }
  // How the end is taken is read now: marking the start may take the selection's start element away, which clears
  // the selection.
  const Boolean endCell = T && OneOf(T->Tag(), {u"td", u"th"});
  const Boolean endCellMode = sel->CellMode;
  const Boolean endWhole = T && !endCell && (sel->FullSelected(T) || T->Tag() == u"img" || T->IsLineBreak());
  // What holds every marker made here (not an end itself, which may go when it lies in an insertion).
  TElement* around = CommonAncestor(from, T ? T : from);
  if (around && (around == from || around == T)) around = around->Parent();
  if (A) {
    if (markOrRemove(markOrRemove, A)) last = A;
  } else if (ST) {
    TCaretPlace before, after;
    markChars(ST, StartPos, static_cast<Integer>(ST->Text.size()) + 1, before, after);
    if (before.E) place(before);
    last = ST;
  }
  for (TElement* e : between)
    if (markOrRemove(markOrRemove, e)) last = e;
  // The end: a whole one is marked (a cell keeps its place), else the head of its run.
  if (T) {
    if (endCell) {
      // A cell taken as a cell: its content, in a marker inside it.
      if (endCellMode && markOrRemove(markOrRemove, T)) last = T;
    } else if (endWhole) {
      if (markOrRemove(markOrRemove, T)) last = T;
    } else if (TT) {
      TCaretPlace before, after;
      markChars(TT, 1, EndPos, before, after);
      if (!fCurrent && after.E) place(after);
      last = TT;
    }
  }
  // No kept text took the caret: the first caret stop after the deletion, else the end of the deleted text, else
  // the last caret stop before it. Caret stops are read on the new layout: the text just wrapped or split off has
  // no runs before it.
  if (!fCurrent && last && last->Parent() && ElementInside(last, body)) {
    RelayoutDocument();
    if (TElement* next = last->LastDescendant()->NextLineElement())
      CarettoStartof(next);
    else
      CarettoEndof(last);
    if (!fCurrent)
      if (TElement* before = last->PreviousLineElement()) CarettoEndof(before);
  }
  // Last, when nothing marked is looked at any more (an already deleted element met on the way may be a marker that
  // goes in the merge).
  MergeDeletionMarkers(around);
}

String THtEditorCore::ChangesReport() {
  String entries;
  THtDocument* doc = EditorDocument();
  if (doc) doc->RecalcIndexes();
  for (TElement* e = doc; e; e = e->NextElement()) {
    const Boolean added = e->HasClass(u"_added");
    if (!added && !e->HasClass(u"_deleted")) continue;
    const String title = e->GetAttribute(u"title");
    entries += added ? u"<a href=\"#\" class=\"added\" pos=\"" : u"<a href=\"#\" class=\"deleted\" pos=\"";
    entries += IntToStr(e->AbsoluteLinePosition());
    entries += u"\"><span class=\"author\">";
    entries += IsEditorTitle(title) ? title : EscapeHTML(title);
    entries += added ? u"</span><br><i class=\"fa fa-pencil-square-o\"></i> <span class=\"content\">"
                     : u"</span><br><i class=\"fa fa-scissors\"></i> <span class=\"content\">";
    entries += EscapeHTML(EntryText(e, kReportContentLength));
    entries += u"</span></a>";
  }
  return u"<body>" + entries + u"</body>";
}

void THtEditorCore::ApplyAllChanges() {
  THtDocument* doc = EditorDocument();
  TElement* body = doc ? doc->Body() : nullptr;
  if (!body) return;
  // The markers in document order; nothing inside a deletion counts, since it goes with it.
  std::vector<TElement*> added, deleted;
  for (TElement* e = body; e;) {
    if (e->HasClass(u"_deleted") && e != body) {
      deleted.push_back(e);
      e = AfterSubtree(e);
      continue;
    }
    if (e->HasClass(u"_added")) added.push_back(e);
    e = e->NextElement();
  }
  if (added.empty() && deleted.empty()) return;
  // One undo step for the whole acceptance (the snapshot also marks the editor modified).
  DocChanged(body, eopOther, true);
  for (TElement* e : added) e->RemoveClass(u"_added");
  // Rows leave through their table, last first, so that the row indexes of those still to go hold and the row
  // spans reaching into a removed row shrink. Rows of one table that follow each other share one batch: the table
  // is restyled once for all of them, not once per row.
  std::unique_ptr<TTableEditBatch> batch;
  TTableElement* batchTable = nullptr;
  for (size_t i = deleted.size(); i-- > 0;) {
    TElement* e = deleted[i];
    if (!e) continue;
    MoveCaretOutOf(e);
    auto* row = dynamic_cast<TTableRow*>(e);
    TTableElement* table = row && row->Table && row->Table->Row(row->Row) == row ? row->Table : nullptr;
    if (table != batchTable) {
      batch.reset();
      batchTable = nullptr;
    }
    if (!table) {
      if (e->Parent()) e->Parent()->DeleteChild(e);
      continue;
    }
    if (!batch) {
      batch = std::make_unique<TTableEditBatch>(table);
      batchTable = table;
    }
    const Boolean lastRow = table->RowCount == 1;
    if (lastRow) {
      // The table goes with its last row, and so does every deletion still waiting inside it (its caption's, say):
      // they stand right before the row in the list.
      MoveCaretOutOf(table);
      for (size_t j = i; j-- > 0;) {
        if (!deleted[j]) continue;
        if (!ElementInside(deleted[j], table)) break;
        deleted[j] = nullptr;
      }
    }
    RemoveTableRow(table, row->Row);
    if (lastRow) {
      // The table went with its last row.
      batch.reset();
      batchTable = nullptr;
    }
  }
  batch.reset();
  Refresh(true);
}

}  // namespace ht
