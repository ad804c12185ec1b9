// Inline formatting of the selection: wrapping the selected characters in formatting elements and taking them off
// again, CSS on the selection or on selected cells, letter case, clearing formatting and the format painter's
// pick-up; with the tree operations they stand on (WrapBlock, JoinBlocks).
//
// Formatting changes the tree in place and never re-parses: text runs are split at the selection's ends so that a
// wrapper covers exactly the selected characters, and the selection survives as absolute character positions.
#include <algorithm>
#include <cmath>

#include "base/color_values.h"
#include "css/css_computed_style.h"
#include "css/css_style_set.h"
#include "css/css_values.h"
#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_schema.h"
#include "editor/core/editor_tree.h"
#include "layout/element_style.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

Boolean IsInline(TElement* E) {
  const TElementStyle* s = E ? E->Style() : nullptr;
  if (!s) return false;
  const TDisplayStyle d = s->Display();
  return d == dsInline || d == dsInlineBlock;
}

String AttributeText(TElement* E) { return E->Attributes() ? E->Attributes()->AsString() : String(); }

Boolean HasOwnInlineStyle(TElement* E) { return E->SelfStyleSheet || !E->SelfStyle().empty(); }

Boolean OneOf(const String& S, std::initializer_list<const char16_t*> List) {
  for (const char16_t* t : List)
    if (S == t) return true;
  return false;
}

// The tags whose formatting cell mode writes as CSS on the cells.
Boolean IsCellFormatTag(const String& Tag) { return OneOf(Tag, {u"span", u"font", u"b", u"i", u"u", u"s"}); }

Boolean IsRunWrapper(const String& Tag) { return OneOf(Tag, {u"b", u"i", u"u", u"s", u"span", u"font"}); }

// Elements of tracked changes stay as they are when formatting is cleared.
Boolean IsTrackedChange(TElement* E) {
  const String& c = E->GetAttribute(u"class");
  return c == u"_added" || c == u"_deleted";
}

// Descends through single children that are run wrappers; Match decides at a text node.
template <class F>
Boolean RunWalk(TElement* E, F Match) {
  while (E) {
    if (Is<TTextElement>(E)) return Match(static_cast<TTextElement*>(E));
    if (!IsRunWrapper(E->Tag())) return false;
    if (E->Count() == 0) return true;
    if (E->Count() != 1) return false;
    E = AsElement(E->GetNode(0));
  }
  return false;
}

Boolean IsBlankRun(TElement* E) {
  return RunWalk(E, [](TTextElement* T) { return T->Text.empty() || T->Text == u"\u00A0"; });
}

Boolean IsEmptyRun(TElement* E) {
  return RunWalk(E, [](TTextElement* T) { return T->Text.empty(); });
}

// The first declaration of the attribute text's style as a name and a value (the rest of the declarations stay in
// the value): "color: red" gives "color" and "red".
void StyleOfAttributes(THtDocument* Doc, const String& Attributes, String& Name, String& Value) {
  Name.clear();
  Value.clear();
  if (Attributes.empty() || !Doc) return;
  std::unique_ptr<TElement> scratch = Doc->CreateElement(u"span");
  scratch->ParseAttributesString(Attributes);
  const String n = scratch->GetAttribute(u"style");
  const size_t colon = n.find(u':');
  if (n.empty() || colon == String::npos) return;
  Name = Trim(n.substr(0, colon));
  Value = Trim(n.substr(colon + 1));
}

// Moves E's children into its parent at its place and deletes it.
void Unwrap(TElement* E) {
  TElement* parent = E->Parent();
  if (!parent) return;
  while (E->Count() > 0) parent->InsertBefore(E, AsElement(E->GetNode(0)));
  parent->DeleteChild(E);
}

// The tag rule of CSS applied to an element selected whole: an "i", "b", "u" or "s" whose formatting a property of
// the set now states becomes a span; "sub" and "sup" always do.
void RenameForCSS(TElement* E, const TCSSStyleSet& Set) {
  for (const TCSSStyleSetRec& r : Set.Items) {
    const String& t = E->Tag();
    if ((t == u"i" && r.Name == u"font-style") || (t == u"b" && r.Name == u"font-weight") ||
        ((t == u"u" || t == u"s") && r.Name == u"text-decoration") || t == u"sub" || t == u"sup")
      E->SetTag(u"span");
  }
}

// After formatting the selected cells: modified, laid out, painted, the caret put back.
void CellsChanged(THtEditorCore& E) {
  E.SetModified(true);
  E.Refresh(false);
  E.EditorRepaint();
  E.UpdateCaret();
}

// After formatting the selected text: modified, laid out, the caret and the selection back, painted.
void SelectionChanged(THtEditorCore& E, TDocSelection& Sel, THtDocument& Doc) {
  E.SetModified(true);
  E.Refresh(false);
  E.RestoreCaret();
  Sel.RestoreSelection();
  Doc.RecalcIndexes();
  Doc.NeedRepaint = true;
  E.EditorRepaint();
  E.UpdateCaret();
}

// Re-raises an exception with the operation's name in front of its message.
[[noreturn]] void Reraise(const char16_t* Prefix, const Exception& E) {
  throw EHtmlEditorException(String(Prefix) + E.Message());
}

}  // namespace

// ---- Free routines --------------------------------------------------------------------------------------------------

Boolean SameFormatTag(const String& A, const String& B) {
  auto map = [](const String& T) -> String {
    const String l = AnsiLowerCase(T);
    if (l == u"em" || l == u"cite") return u"i";
    if (l == u"strong") return u"b";
    if (l == u"strike" || l == u"del") return u"s";
    if (l == u"ins") return u"u";
    return l;
  };
  return map(A) == map(B);
}

String CssQuotedFontName(const String& Name) {
  String out = u"'";
  for (Char c : Name) {
    switch (c) {
      case u'\'': out += u"\\27 "; break;
      case u'"': out += u"\\22 "; break;
      case u'\\': out += u"\\5c "; break;
      case u'&': out += u"\\26 "; break;
      case u'<': out += u"\\3c "; break;
      case u'>': out += u"\\3e "; break;
      case u'\n': out += u"\\a "; break;
      case u'\r': out += u"\\d "; break;
      case u'\f': out += u"\\c "; break;
      default:
        if (c < 0x20) break;  // other control characters have no place in a name
        out += c;
    }
  }
  out += u"'";
  return out;
}

String StyleAttribute(const String& CSS) {
  String out = u"style=\"";
  for (Char c : CSS) {
    if (c == u'"')
      out += u"&quot;";
    else if (c == u'&')
      out += u"&amp;";
    else
      out += c;
  }
  out += u"\"";
  return out;
}

// ---- Tree operations ------------------------------------------------------------------------------------------------

Boolean THtEditorCore::CanAddTag(const String& Tag, TElement* Parent) const {
  return !fEditSchema || !Parent || fEditSchema->CanAddTag(Parent, Tag);
}

void THtEditorCore::SetEditSchema(const String& XSDSchema) {
  std::unique_ptr<THtEditorSchema> schema;
  if (!XSDSchema.empty()) schema = std::make_unique<THtEditorSchema>(XSDSchema);
  fEditSchema = std::move(schema);
}

TElement* THtEditorCore::WrapBlock(TElement* BL, const String& Tag, const String& Attributes) {
  THtDocument* doc = EditorDocument();
  TElement* parent = BL ? BL->Parent() : nullptr;
  if (!doc || !parent || editor_tree::HoldsTablePartsOnly(parent) || !CanAddTag(Tag, parent)) return nullptr;
  TElement* W = doc->CreateElement(Tag).release();
  parent->InsertAfter(BL, W);
  W->Add(BL);
  if (!Attributes.empty()) W->ParseAttributesString(Attributes);
  return W;
}

void THtEditorCore::JoinBlocks(TElement* Block, TElement* Target, TElement* After, Boolean ARecalc) {
  if (!Block || !Target) return;
  const String& tag = Block->Tag();
  if (!OneOf(tag, {u"table", u"tbody", u"thead", u"tr"})) {
    // 2. Behind a wrapper that ends with After, when a block's content joins a line.
    if (After && After->Parent() && IsRunWrapper(After->Parent()->Tag()) && After->Parent()->LastChild() == After &&
        !Is<TTextElement>(Block)) {
      const TElementStyle* s = Block->Style();
      const TDisplayStyle d = s ? s->Display() : dsInline;
      if (d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex) {
        After = After->Parent();
        Target = After->Parent();
      }
    }
    // 3. Leading blank runs go; then the children move one by one.
    while (Block->Count() > 0 && IsBlankRun(AsElement(Block->GetNode(0))))
      Block->DeleteChild(Block->GetNode(0));
    while (Block->Count() > 0) {
      TElement* C = AsElement(Block->GetNode(0));
      // A child the schema refuses stays, and the rest with it: moving on would loop for ever on it.
      if (!CanAddTag(C->Tag(), Target)) break;
      if (After)
        Target->InsertAfter(After, C);
      else
        Target->AppendChild(C);
      Boolean wrappedAbove = false;
      if (IsRunWrapper(C->Tag()))
        for (TElement* a = Target; a; a = a->Parent())
          if (a->Tag() == C->Tag()) {
            wrappedAbove = true;
            break;
          }
      if (wrappedAbove) {
        TElement* last = C->Count() > 0 ? AsElement(C->GetNode(C->Count() - 1)) : nullptr;
        Unwrap(C);
        if (last) After = last;
      } else if (IsEmptyRun(C)) {
        Target->DeleteChild(C);
        After = Target->Count() > 0 ? AsElement(Target->GetNode(Target->Count() - 1)) : nullptr;
      } else {
        After = C;
      }
    }
  }
  // 4. The emptied block goes (one that kept refused children stays, so that nothing is lost).
  if (Block->Count() == 0 || OneOf(tag, {u"table", u"tbody", u"thead", u"tr"}))
    if (TElement* p = Block->Parent()) p->DeleteChild(Block);
  SetModified(true);
  if (ARecalc) RelayoutDocument();
}

// ---- Wrapping runs --------------------------------------------------------------------------------------------------

TElement* THtEditorCore::WrapbyTag(TTextElement* T, const String& Tag, const String& Attributes,
                                   const String& PropName, const String& PropValue, Integer FromPos, Integer ToPos) {
  try {
    THtDocument* doc = EditorDocument();
    if (!doc || !T || !T->Parent()) return T;
    // 1. The whole run?
    Boolean whole = (FromPos <= T->FirstChar() && ToPos >= T->LastChar()) ||
                    (FromPos <= 1 && ToPos >= static_cast<Integer>(T->Text.size()));
    // 2. An existing wrapper.
    if (PropName.empty()) {
      for (TElement* a = T->Parent(); a && IsInline(a); a = a->Parent())
        if (SameText(a->Tag(), Tag) && AttributeText(a) == Attributes) return T;
    } else if (whole) {
      for (TElement* a = T->Parent(); a && IsInline(a) && a->Count() == 1; a = a->Parent()) {
        if (a->Tag() != Tag) continue;
        TCSSStyleSet own;
        own.Parse(a->SelfStyle());
        if (!own.GetValue(PropName).empty()) {
          a->AddCSS(PropName + u": " + PropValue + u";", true);
          return T;
        }
      }
    }
    // 3. A template field is wrapped whole.
    TElement* target = T;
    TElement* P = T->Parent();
    if (P->Tag() == u"xtemplate" && P->Parent()) {
      target = P;
      P = P->Parent();
      whole = true;
    }
    // 4. The schema decides; a table's structure takes no wrapper (text standing directly in a row stays as it is).
    if (editor_tree::HoldsTablePartsOnly(P) || !CanAddTag(Tag, P)) return T;
    // 5. The wrapper, before the target, the target inside it.
    TElement* W = doc->CreateElement(Tag).release();
    P->InsertBefore(target, W);
    if (!Attributes.empty()) W->ParseAttributesString(Attributes);
    W->Add(target);
    // 6. Whole: done. (The tree keeps its document order numbers as nodes go in and move: numbering the whole
    // document again for every run would make formatting n runs cost n squared.)
    if (whole) return T;
    // 7. The run is split in three. The pieces keep the characters as they stand (they were prepared once, as
    // typed): preparing them again would read the layout of the unsplit run and turn a space at a piece's edge
    // into a no-break space.
    String S = T->Content().size() == T->Text.size() ? T->Content() : T->Text;
    const Integer first = T->FirstChar();
    if (first > 1) {
      S.erase(0, static_cast<size_t>(first - 1));
      FromPos += 1 - first;
      ToPos += 1 - first;
    }
    FromPos = std::max<Integer>(FromPos, 1);
    ToPos = std::min<Integer>(ToPos, static_cast<Integer>(S.size()));
    auto setText = [](TTextElement* X, const String& V) {
      X->SetContent(V);
      X->Text = V;
    };
    TTextElement* R = nullptr;
    if (FromPos > 1) {
      auto* B = static_cast<TTextElement*>(doc->CreateTextNode(u" ").release());
      W->Parent()->InsertBefore(W, B);
      setText(B, S.substr(0, static_cast<size_t>(FromPos - 1)));
    }
    if (ToPos < static_cast<Integer>(S.size())) {
      R = static_cast<TTextElement*>(doc->CreateTextNode(u" ").release());
      W->Parent()->InsertAfter(W, R);
      setText(R, S.substr(static_cast<size_t>(ToPos)));
    }
    setText(T, S.substr(static_cast<size_t>(FromPos - 1), static_cast<size_t>(std::max<Integer>(ToPos - FromPos + 1, 0))));
    return R ? static_cast<TElement*>(R) : T;
  } catch (const Exception& e) {
    Reraise(u"WrapbyTag: ", e);
  }
}

void THtEditorCore::TagSelection(const String& Tag, const String& Attributes) {
  TFormatCaretGuard guard(*this);
  TDocSelection* sel = Selection();
  THtDocument* doc = EditorDocument();
  if (!sel || !doc) return;
  try {
    String name, value;
    // 1. Cell mode: the equivalent CSS on the selected cells.
    if (sel->CellMode && IsCellFormatTag(Tag)) {
      StyleOfAttributes(doc, Attributes, name, value);
      String css = name.empty() ? String() : name + u": " + value + u";";
      if (Tag == u"b") css += u"font-weight: bold;";
      if (Tag == u"u") css += u"text-decoration: underline;";
      if (Tag == u"i") css += u"font-style: italic;";
      if (Tag == u"s") css += u"text-decoration: line-through;";
      ApplyCellCSS(css);
      CellsChanged(*this);
      return;
    }
    // 2. The selection on text.
    SaveCaret();
    sel->ShrinktoText();
    if (sel->Empty()) return;
    sel->SaveSelection();
    StyleOfAttributes(doc, Attributes, name, value);
    TElement* start = sel->RealStartElement();
    TElement* end = sel->RealEndElement();
    const Integer startPos = sel->RealStartPos();
    const Integer endPos = sel->RealEndPos();
    // 3. Every line element from the start to the end.
    for (TElement* E = start; E;) {
      TElement* next = E->NextLineElement();
      TTextElement* t = AsTextElement(E);
      if (t) t->TextFlags.Exclude(tfTextPrepared);
      if (E->Index <= end->Index) {
        const Integer from = E == start ? startPos : 1;
        const Integer to = E == end ? endPos - 1 : E->LastChar();
        if (to >= from) {
          if (t && !t->IsLineBreak())
            (void)WrapbyTag(t, Tag, Attributes, name, value, from, to);
          else if (!t)
            (void)WrapBlock(E, Tag, Attributes);
        }
      }
      if (!next || E->Index >= end->Index) break;
      E = next;
    }
    // 4. Laid out again, caret and selection back.
    SelectionChanged(*this, *sel, *doc);
  } catch (const Exception& e) {
    Reraise(u"TagSelection: ", e);
  }
}

void THtEditorCore::UnwrapRun(TTextElement* T, TElement* W, std::vector<TElement*>* Runs) {
  if (!T || !W) return;
  // 1. W's formatting is remembered and W renamed, so that the re-wrapping below does not find W itself.
  const String oldTag = W->Tag();
  const String oldAttributes = AttributeText(W);
  W->SetTag(u"-");
  // 2. Everything else in W gets a copy of the formatting.
  std::vector<TElement*> inside;
  TElement* last = W->LastDescendant();
  if (last != W)
    for (TElement* e = W->NextElement(); e; e = e->NextElement()) {
      inside.push_back(e);
      if (e == last) break;
    }
  for (TElement* e : inside) {
    if (e == T) continue;
    if (Runs) {
      auto it = std::find(Runs->begin(), Runs->end(), e);
      if (it != Runs->end()) {
        Runs->erase(it);
        continue;
      }
    }
    if (TTextElement* t = AsTextElement(e); t && !t->IsLineBreak() && !t->Text.empty())
      (void)WrapbyTag(t, oldTag, oldAttributes, String(), String(), 1, static_cast<Integer>(t->Text.size()));
  }
  // 3. W's children take its place, all of them: a join would drop a leading run holding only a no-break space.
  Unwrap(W);
  SetModified(true);
}

void THtEditorCore::UntagRun(TTextElement* T, const String& Tag, const String& Attributes) {
  for (TElement* a = T ? T->Parent() : nullptr; a && IsInline(a); a = a->Parent())
    if (SameFormatTag(a->Tag(), Tag) && AttributeText(a) == Attributes) {
      UnwrapRun(T, a, nullptr);
      return;
    }
}

void THtEditorCore::UntagSelection(const String& Tag, const String& Attributes) {
  TFormatCaretGuard guard(*this);
  TDocSelection* sel = Selection();
  THtDocument* doc = EditorDocument();
  // 1. Nothing selected: nothing to do.
  if (!sel || !doc || sel->Empty()) return;
  // 2. Cell mode: the property comes off the cells.
  if (sel->CellMode && IsCellFormatTag(Tag)) {
    String prop, value;
    if (Tag == u"b")
      prop = u"font-weight";
    else if (Tag == u"u" || Tag == u"s")
      prop = u"text-decoration";
    else if (Tag == u"i")
      prop = u"font-style";
    else
      StyleOfAttributes(doc, Attributes, prop, value);
    ClearCellCSS(prop);
    CellsChanged(*this);
    return;
  }
  // 3. The caret and the selection kept; the style that states the tag's formatting.
  SaveCaret();
  sel->SaveSelection();
  String Q;
  if (Tag == u"u") Q = u"text-decoration: underline";
  if (Tag == u"b") Q = u"font-weight: bold";
  if (Tag == u"i") Q = u"font-style: italic";
  TElement* start = sel->RealStartElement();
  TElement* end = sel->RealEndElement();
  const Integer startPos = sel->RealStartPos();
  Integer endPos = sel->RealEndPos();
  // 4. The text runs of the selection.
  std::vector<TElement*> runs;
  for (TElement* e = start; e; e = e->NextElement()) {
    if (TTextElement* t = AsTextElement(e); t && !t->Text.empty() && !t->IsLineBreak()) runs.push_back(t);
    if (e == end) break;
  }
  Boolean atStart = true, atEnd = true;
  // 5. Each run out of its wrapper, or the formatting cancelled where it comes from elsewhere.
  while (!runs.empty()) {
    auto* T = static_cast<TTextElement*>(runs.front());
    runs.erase(runs.begin());
    auto matches = [&](TElement* A) { return SameFormatTag(A->Tag(), Tag) && AttributeText(A) == Attributes; };
    TElement* A = T->Parent();
    while (A && IsInline(A)) {
      if (matches(A) || (A->Tag() == u"span" && A->Attributes() && A->Attributes()->Count() > 0 &&
                         A->GetAttribute(u"style") == Q))
        break;
      A = A->Parent();
    }
    // Only an inline element is a wrapper: a paragraph whose style states the formatting is no run's wrapper.
    TElement* wrapper =
        A && IsInline(A) && (matches(A) || (!Q.empty() && A->GetAttribute(u"style") == Q)) ? A : nullptr;
    const Integer from = T == start ? startPos : 1;
    const Integer to = T == end ? endPos - 1 : static_cast<Integer>(T->Text.size());
    if (wrapper) {
      if (to >= from) UnwrapRun(T, wrapper, &runs);
    } else {
      String prop, value;
      if (Tag == u"b") prop = u"font-weight", value = u"normal";
      if (Tag == u"u" || Tag == u"s") prop = u"text-decoration", value = u"none";
      if (Tag == u"i") prop = u"font-style", value = u"normal";
      if (!prop.empty() && to >= from)
        (void)WrapbyTag(T, u"span", StyleAttribute(prop + u":" + value), prop, value, from, to);
      if (T == start) atStart = false;
      if (T == end) atEnd = false;
    }
  }
  // 6. The unselected head of the first run and tail of the last run get the formatting back.
  TElement* E = end;
  if (TTextElement* s = AsTextElement(start); s && startPos > 1 && atStart) {
    TElement* rest = WrapbyTag(s, Tag, Attributes, String(), String(), 1, startPos - 1);
    RelayoutDocument();
    if (start == end) {
      endPos -= static_cast<Integer>(s->Text.size());
      E = rest;
    }
  }
  if (TTextElement* t = AsTextElement(E); t && endPos <= static_cast<Integer>(t->Text.size()) && atEnd)
    (void)WrapbyTag(t, Tag, Attributes, String(), String(), endPos, static_cast<Integer>(t->Text.size()));
  // 7. Laid out again, selection and caret back.
  SetModified(true);
  Refresh(true);
  sel->RestoreSelection();
  doc->NeedRepaint = true;
  EditorRepaint();
  RestoreCaret();
  UpdateCaret();
}

// ---- CSS on the selection -------------------------------------------------------------------------------------------

void THtEditorCore::SetSelectionCSS(const String& CSS) {
  TFormatCaretGuard guard(*this);
  TDocSelection* sel = Selection();
  THtDocument* doc = EditorDocument();
  if (!sel || !doc) return;
  // 1. Cell mode: on the cells.
  if (sel->CellMode) {
    ApplyCellCSS(CSS);
    CellsChanged(*this);
    return;
  }
  // 2. A current element that is no caret stop (a block current as a whole) takes the CSS itself.
  if (fCurrent && !fCurrent->IsLineElement()) {
    fCurrent->AddCSS(CSS, true);
    return;
  }
  // 3. The selection and the declarations.
  SaveCaret();
  if (sel->Empty()) return;
  sel->SaveSelection();
  TCSSStyleSet set;
  set.Parse(CSS);
  if (set.Count() == 0) return;
  TElement* start = sel->RealStartElement();
  TElement* end = sel->RealEndElement();
  const Integer startPos = sel->RealStartPos();
  const Integer endPos = sel->RealEndPos();
  const String attributes = StyleAttribute(CSS);
  // 4. From the start: an element selected whole takes the CSS, a partly selected run gets a span.
  for (TElement* E = start; E;) {
    if (TTextElement* t = AsTextElement(E)) t->TextFlags.Exclude(tfTextPrepared);
    // Climb while the parent is selected whole: the declarations come off what it holds.
    // (Not beyond the body: the document's own elements keep their styles.)
    while (E->Parent() && E->Parent() != doc->Body() && ElementInside(E->Parent(), doc->Body()) &&
           sel->FullSelected(E->Parent())) {
      TElement* parent = E->Parent();
      TElement* last = parent->LastDescendant();
      for (TElement* x = E; x; x = x->NextElement()) {
        if (!Is<TTextElement>(x)) {
          for (const TCSSStyleSetRec& r : set.Items) x->ClearCSS(r.Name, true);
          RenameForCSS(x, set);
        }
        if (x == last) break;
      }
      E = parent;
    }
    TElement* next;
    if (sel->FullSelected(E) && !Is<TTextElement>(E)) {
      for (const TCSSStyleSetRec& r : set.Items) E->ClearCSSRecursive(r.Name, true);
      RenameForCSS(E, set);
      E->AddCSS(CSS, true);
      next = E->LastDescendant()->NextLineElement();
    } else {
      next = E->NextLineElement();
      if (E->Index <= end->Index) {
        const Integer from = E == start ? startPos : 1;
        const Integer to = E == end ? endPos - 1 : E->LastChar();
        if (to >= from) {
          if (TTextElement* t = AsTextElement(E)) {
            if (!t->IsLineBreak())
              (void)WrapbyTag(t, u"span", attributes, set.Items[0].Name, set.Items[0].Value, from, to);
          } else {
            (void)WrapBlock(E, u"span", attributes);
          }
        }
      }
    }
    if (!next || E->Index >= end->Index) break;
    E = next;
  }
  // 5. Laid out again, caret and selection back.
  SelectionChanged(*this, *sel, *doc);
}

// ---- Letter case ----------------------------------------------------------------------------------------------------

namespace {

// One character in upper or lower case by the simple (one to one) mapping, so that positions stay where they were.
Char CaseOf(Char C, Boolean Upper) {
  if (C >= 0xD800 && C <= 0xDFFF) return C;
  const String s = Upper ? AnsiUpperCase(StringView(&C, 1)) : AnsiLowerCase(StringView(&C, 1));
  return s.size() == 1 ? s[0] : C;
}

Boolean IsCaseBlank(Char C) { return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == 0x00A0; }

}  // namespace

void THtEditorCore::SetSelectionCase(TTextCaseAction CaseAction) {
  TFormatCaretGuard guard(*this);
  TDocSelection* sel = Selection();
  THtDocument* doc = EditorDocument();
  if (!sel || !doc) return;
  sel->ShrinktoText();
  if (sel->Empty()) return;
  TElement* start = sel->RealStartElement();
  TElement* end = sel->RealEndElement();
  const Integer startPos = sel->RealStartPos();
  const Integer endPos = sel->RealEndPos();
  if (CaseAction == tcaChangeCase) {
    Refresh(true);
    return;
  }
  // The selected characters of each text run, from the start to the end, in document order.
  struct TPart {
    TTextElement* T;
    Integer From, To;  // 1-based, inclusive
  };
  std::vector<TPart> parts;
  for (TElement* e = start; e; e = e->NextElement()) {
    if (TTextElement* t = AsTextElement(e); t && !t->IsLineBreak()) {
      const Integer from = e == start ? startPos : 1;
      const Integer to = e == end ? endPos - 1 : static_cast<Integer>(t->Text.size());
      if (to >= from) parts.push_back({t, from, std::min<Integer>(to, static_cast<Integer>(t->Text.size()))});
    }
    if (e == end) break;
  }
  if (CaseAction == tcaLower || CaseAction == tcaUpper) {
    for (const TPart& p : parts) {
      String s = p.T->Text;
      for (Integer i = p.From; i <= p.To; ++i) s[i - 1] = CaseOf(s[i - 1], CaseAction == tcaUpper);
      p.T->SetAndPrepareContent(s);
    }
  } else {
    // Words and sentences. A word starts after a blank; a sentence after a word that ends with a full stop, and at
    // a block's start. The state before the selection comes from the text before it in the same block.
    Boolean inWord = false, sentenceStart = true;
    Char lastLetter = 0;
    auto feed = [&](Char c) {
      if (IsCaseBlank(c)) {
        if (inWord) sentenceStart = lastLetter == u'.';
        inWord = false;
      } else {
        inWord = true;
        lastLetter = c;
      }
    };
    TElement* block = nullptr;
    if (!parts.empty()) {
      block = static_cast<TElement*>(parts.front().T->NearestBlockParent());
      std::vector<TTextElement*> before;
      for (TElement* e = parts.front().T->PreviousElement(); e && e != block; e = e->PreviousElement())
        if (TTextElement* t = AsTextElement(e)) {
          if (t->IsLineBreak()) break;
          before.push_back(t);
        }
      for (auto it = before.rbegin(); it != before.rend(); ++it)
        for (Char c : (*it)->Text) feed(c);
      const String& s = parts.front().T->Text;
      for (Integer i = 1; i < parts.front().From && i <= static_cast<Integer>(s.size()); ++i) feed(s[i - 1]);
    }
    for (const TPart& p : parts) {
      if (auto* b = static_cast<TElement*>(p.T->NearestBlockParent()); b != block) {
        block = b;
        inWord = false;
        sentenceStart = true;
      }
      String s = p.T->Text;
      for (Integer i = p.From; i <= p.To; ++i) {
        const Char c = s[i - 1];
        if (!IsCaseBlank(c)) {
          const Boolean upper = !inWord && (CaseAction == tcaFirstUpper || sentenceStart);
          s[i - 1] = CaseOf(c, upper);
        }
        feed(c);
      }
      p.T->SetAndPrepareContent(s);
    }
  }
  RelayoutDocument();
  doc->NeedRepaint = true;
  EditorRepaint();
  UpdateCaret();
}

// ---- Clearing formatting ----------------------------------------------------------------------------------------

void THtEditorCore::ClearSelectionFormatting() {
  TDocSelection* sel = Selection();
  THtDocument* doc = EditorDocument();
  // 1. Nothing selected: nothing to do; else one undo step for the selection's top element.
  if (!sel || !doc || sel->Empty()) return;
  const Integer before = History ? History->Count() : 0;
  DocChanged(sel->TopElement(), eopOther, true);
  const Boolean recorded = History && History->Count() > before;
  static constexpr std::initializer_list<const char16_t*> kFormatTags = {
      u"b", u"i", u"u", u"s", u"span", u"font", u"small", u"ins", u"del", u"strike", u"em", u"sub", u"sup"};
  auto isFormat = [](TElement* E) { return OneOf(E->Tag(), kFormatTags) && !IsTrackedChange(E); };
  TElement* start = sel->RealStartElement();
  TElement* end = sel->RealEndElement();
  // 2. From a start selected whole, up through the wrappers it opens.
  TElement* E = start;
  if (sel->FullSelected(E))
    while (TElement* p = E->Parent()) {
      if (p->FirstNonEmptyChild() != E || !isFormat(p) || !sel->InSelection(p->LastDescendant())) break;
      E = p;
    }
  // 4. The walk: wrappers go, the formatting properties come off inline styles (the attribute rewritten, so that
  // what is saved and sent loses what the screen lost).
  Boolean changed = false;
  const char16_t* props[] = {u"font-weight", u"font-size", u"text-decoration", u"font-family", u"font-style", u"color"};
  while (E) {
    if (isFormat(E) && E != end) {
      TElement* next = E->NextElement();
      Unwrap(E);
      changed = true;
      E = next;
      continue;
    }
    if (HasOwnInlineStyle(E) && !IsTrackedChange(E)) {
      const String old = E->SelfStyle();
      for (const char16_t* p : props) E->ClearCSS(p, true);
      if (E->SelfStyle() != old) changed = true;
    }
    TElement* parent = E->Parent();
    if (parent && parent != doc->Body() && ElementInside(parent, doc->Body()) &&
        (parent->Count() == 1 || sel->FullSelected(parent)) &&
        !parent->SelfStyle().empty() && !IsTrackedChange(parent)) {
      parent->SetSelfStyle(String());
      changed = true;
    }
    if (E == end) break;
    E = E->NextElement();
  }
  // 5. Laid out again; nothing changed leaves no undo step.
  if (changed) {
    SetModified(true);
    TCaretUpdatesSuspended suspended(*this);
    Refresh(true);
  } else if (recorded) {
    History->DeleteLastState();
  }
}

// ---- The format painter's pick-up -------------------------------------------------------------------------------

void THtEditorCore::GetFormatFromSelection() {
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty()) return;
  // The format of the first character picked up (a selection starting at the end of the text before a formatted run
  // picks up that run's format).
  TElement* E = SelectionFormatElement();
  if (!E) E = sel->StartElement();
  if (E && Is<TTextElement>(E)) E = E->Parent();
  if (!E || !E->Style()) return;
  static constexpr std::initializer_list<const char16_t*> kProps = {
      u"font", u"font-family", u"color", u"text-decoration-color", u"text-decoration-style", u"text-decoration-line",
      u"text-decoration", u"text-shadow", u"text-transform", u"font-size", u"font-style", u"font-weight",
      u"vertical-align", u"background-color", u"white-space"};
  TCSSStyleSet set;
  // 2. The declarations that apply, from the element out through its inline ancestors; the innermost wins.
  for (TElement* x = E; x; x = x->Parent()) {
    TElementStyle* s = x->Style();
    if (!s) break;
    if (x != E) {
      const TDisplayStyle d = s->Display();
      if (d != dsInline && d != dsNone && d != dsInlineFlex) break;
    }
    if (!x->OwnsStyle()) continue;
    for (PCSSValue v : s->FProps) {
      if (!v || !OneOf(v->Name, kProps)) continue;
      Integer at = 0;
      if (set.Find(v->Name, at)) continue;
      set.AddDeclaration(v->AsString());
    }
  }
  // 3. Defaults from the computed style.
  TElementStyle* s = E->Style();
  Integer at = 0;
  auto absent = [&](const char16_t* n) { return !set.Find(n, at); };
  if (absent(u"color")) set.SetValue(u"color", ARGBToHtmlColor(s->TextColor()));
  if (absent(u"font-size")) {
    const Single px = s->FontSize().ToPixels();
    set.SetValue(u"font-size", FormatMeasureNumber(static_cast<Single>(std::round(px * 100) / 100)) + u"px");
  }
  if (absent(u"font-family")) set.SetValue(u"font-family", CssQuotedFontName(s->FontFamily()));
  if (absent(u"background-color") && absent(u"background")) set.SetValue(u"background", u"none");
  if (absent(u"font-weight")) set.SetValue(u"font-weight", u"normal");
  if (absent(u"font-style")) set.SetValue(u"font-style", u"normal");
  if (absent(u"text-decoration") && absent(u"text-decoration-line")) set.SetValue(u"text-decoration", u"none");
  if (absent(u"vertical-align")) set.SetValue(u"vertical-align", u"inherit");
  FFormatPainter = set.AsString();
}

// ---- Cells ----------------------------------------------------------------------------------------------------------

void THtEditorCore::ApplyCellCSS(const String& CSS) {
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty()) return;
  TElement* end = sel->RealEndElement();
  for (TElement* e = sel->RealStartElement(); e; e = e->NextElement()) {
    if ((e->Tag() == u"td" || e->Tag() == u"th") && sel->InSelection(e) && sel->IsTopSelectedCell(e) &&
        CanEditElement(e))
      e->AddCSS(CSS, true);
    if (e == end) break;
  }
  EditorRepaint();
}

void THtEditorCore::ClearCellCSS(const String& PropName) {
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty()) return;
  TElement* end = sel->RealEndElement();
  for (TElement* e = sel->RealStartElement(); e; e = e->NextElement()) {
    if ((e->Tag() == u"td" || e->Tag() == u"th") && sel->InSelection(e) && sel->IsTopSelectedCell(e))
      e->ClearCSS(PropName, true);
    if (e == end) break;
  }
  EditorRepaint();
}

}  // namespace ht
