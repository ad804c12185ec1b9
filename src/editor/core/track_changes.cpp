// Tracked changes: inserted content sits in an element of class "_added", deleted content in one of class
// "_deleted", each titled with the author in bold and the local date and time. The markers are ordinary markup that
// travels with saved, pasted and sent documents, so whatever a name or a title holds stays text: the author is
// escaped into the title, the title is set as an attribute value (never parsed from attribute text), and the report
// copies a title as markup only when it has the form the editor writes itself.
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

// Every child of Parent but Marker (one of them) moved into Marker, in order, in one pass.
void MoveContentInto(TElement* Parent, TElement* Marker) {
  std::vector<TElement*> content;
  for (Integer i = 0; i < Parent->Count(); ++i)
    if (TElement* c = AsElement(Parent->GetNode(i)); c && c != Marker) content.push_back(c);
  Marker->AdoptChildren({}, content);
}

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
    entries += EscapeHTML(LeadingUnits(e->GetInnerText(), kReportContentLength));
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
      e = editor_tree::AfterSubtree(e);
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
  // spans reaching into a removed row shrink.
  for (auto it = deleted.rbegin(); it != deleted.rend(); ++it) {
    TElement* e = *it;
    MoveCaretOutOf(e);
    if (auto* row = dynamic_cast<TTableRow*>(e); row && row->Table && row->Table->Row(row->Row) == row)
      row->Table->DeleteRow(row->Row);
    else if (e->Parent())
      e->Parent()->DeleteChild(e);
  }
  Refresh(true);
}

}  // namespace ht
