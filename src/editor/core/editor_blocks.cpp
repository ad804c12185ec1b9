// Block formatting: alignment, cell vertical alignment, headings, line height, lists (made, restyled, dissolved),
// indentation with nested lists and "blockquote", and the removal of empty paragraphs at the end of the body; with
// the typing style's paragraph and cell alignment setters, which call them.
//
// Every command records one undo snapshot before its first change, of an element that holds everything the command
// may move: a block that leaves its list lands in the list's parent, an item that joins a neighbouring list changes
// its parent, so the snapshot is taken there. New lists, items and quotes are plain elements with the tag set.
#include <vector>

#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "layout/element_style.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "platform/rtl/strings.h"

namespace ht {

using namespace editor_tree;

namespace {

// The nearest strict ancestor of E whose tag is one of Tags (exact case).
TElement* AncestorTagged(TElement* E, std::initializer_list<const char16_t*> Tags) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
    if (OneOf(p->Tag(), Tags)) return p;
  return nullptr;
}

TElement* AncestorTagged(TElement* E, const String& Tag) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
    if (p->Tag() == Tag) return p;
  return nullptr;
}

// The nearest ancestor displayed other than inline (an element not styled yet counts as a block: it was made by a
// command and is one).
TElement* ContainingBlock(TElement* E) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent()) {
    const TElementStyle* s = p->Style();
    if (!s || s->Display() != dsInline) return p;
  }
  return nullptr;
}

// The nearest ancestor displayed as a block or a table cell.
TElement* BlockOrCellAncestor(TElement* E) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent()) {
    const TDisplayStyle d = DisplayOf(p);
    if (d == dsBlock || d == dsTableCell) return p;
  }
  return nullptr;
}

Boolean IsCell(TElement* E) { return DisplayOf(E) == dsTableCell || OneOf(E->Tag(), {u"td", u"th"}); }

Boolean IsTagged(TElement* E) { return E && !E->Tag().empty() && !Is<TTextElement>(E); }

TElement* PreviousTaggedSibling(TElement* E) {
  for (TElement* p = E->Previous(); p; p = p->Previous())
    if (IsTagged(p)) return p;
  return nullptr;
}

TElement* NextTaggedSibling(TElement* E) {
  for (TElement* n = E->Next(); n; n = n->Next())
    if (IsTagged(n)) return n;
  return nullptr;
}

// A new element with Tag of the plain element class (not the tag registry's).
TElement* NewPlain(const String& Tag) {
  std::unique_ptr<THtNode> node = THtNode::NewNode(TElement::ClassRef());
  node->SetTag(Tag);
  node->TagType = htIdent;
  return AsElement(node.release());
}

// E's children into its parent at its place, then E deleted.
void Dissolve(TElement* E) {
  TElement* parent = E->Parent();
  if (!parent) return;
  while (E->Count() > 0) parent->InsertBefore(E, AsElement(E->GetNode(0)));
  parent->DeleteChild(E);
}

// The "li" children of L, in order.
std::vector<TElement*> ItemsOf(TElement* L) {
  std::vector<TElement*> items;
  for (Integer i = 0; i < L->Count(); ++i)
    if (TElement* c = AsElement(L->GetNode(i)); c && c->Tag() == u"li") items.push_back(c);
  return items;
}

// A value that may stand in a declaration as it is: no end of declaration, block, string or markup, no escape or
// control character. An empty value is refused too ("text-align: ;" says nothing).
Boolean PlainCssWord(const String& V) {
  if (V.empty()) return false;
  for (Char c : V)
    if (c < 0x20 || c == 0x7F || c == u';' || c == u'{' || c == u'}' || c == u'"' || c == u'\'' || c == u'<' ||
        c == u'>' || c == u'\\' || c == u'&' || c == u'!')
      return false;
  return true;
}

// The "align" attribute removed and the declaration added, the style attribute rewritten.
void AlignBlock(TElement* B, const String& D) {
  if (THtAttributes* a = B->Attributes(); a && B->HasAttribute(u"align")) {
    a->ClearAttr(u"align");
    B->RemoveVirtualCSS(u"text-align");
  }
  B->AddCSS(D, true);
  B->StyleChanged(true);
}

// The smallest element that holds X and Y (X when Y is nil).
TElement* Widened(TElement* X, TElement* Y) {
  if (!Y) return X;
  while (X && !ElementInside(Y, X)) X = X->Parent();
  return X;
}

// Where a snapshot of X's surroundings goes: X's parent, or X itself when it is the body or has no parent.
TElement* ParentScope(TElement* X) {
  if (!X) return nullptr;
  if (X->Tag() == u"body" || !X->Parent()) return X;
  return X->Parent();
}

// What moving N (an item or a blockquote) one level out can change: the list or list parent the item lands in, or
// the blocks around the quote.
TElement* OutdentScope(TElement* N) {
  if (!N || !N->Parent()) return N;
  if (N->Tag() == u"blockquote") return ParentScope(N->Parent());
  TElement* L = N->Parent();
  if (TElement* O = AncestorTagged(L, u"li")) return O->Parent() ? O->Parent() : O;
  return ParentScope(L);
}

// The units a selection touches, in order, from the first line element at its start: Unit(E) is E's unit; after a
// unit the walk goes on after its content; without one it goes on at the next line element when SkipWithout, else it
// ends. The walk ends at the selection's end.
template <class F>
std::vector<TElement*> SelectedUnits(TDocSelection* Sel, TElement* E, F Unit, Boolean SkipWithout) {
  std::vector<TElement*> units;
  TElement* end = Sel->RealEndElement();
  while (E && end) {
    TElement* U = Unit(E);
    if (U) {
      if (units.empty() || units.back() != U) units.push_back(U);
      E = U->LastDescendant()->NextLineElement();
    } else if (SkipWithout) {
      E = E->NextLineElement();
    } else {
      break;
    }
    if ((U && U == end) || !E || E->Index > end->Index) break;
  }
  return units;
}

// The first line element at the selection's start (nil when none).
TElement* FirstLineOfSelection(TDocSelection* Sel) {
  TElement* E = Sel->RealStartElement();
  return E && !E->IsLineElement() ? E->NextLineElement() : E;
}

// After a block command: laid out again, the selection and the caret back, painted.
void BlocksChanged(THtEditorCore& E, TDocSelection* Sel, Boolean Repaint) {
  E.Refresh(Repaint);
  if (Sel) Sel->RestoreSelection();
  E.EditorRepaint();
  E.UpdateCaret();
}

}  // namespace

TElement* IndentableBlock(TElement* E) {
  if (TElement* u = AncestorTagged(E, {u"li", u"p"})) return u;
  // The body is no unit: wrapping or renaming it would take the whole document out of its place.
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent()) {
    if (p->Tag() == u"body" || !p->Parent()) return nullptr;
    if (DisplayOf(p) == dsBlock) return p;
  }
  return nullptr;
}

// ---- Alignment, headings, line height -------------------------------------------------------------------------------

void THtEditorCore::SetAlignment(const String& Align) {
  if (!fCurrent || !PlainCssWord(Align)) return;
  const String D = u"text-align: " + Align + u";";
  const Boolean repaint = !fCaretDisabled;
  TFormatCaretGuard guard(*this);
  TDocSelection* sel = Selection();
  if (sel) sel->SaveSelection();
  // 1. At the caret: the block around it (a block current as a whole itself).
  if (!sel || sel->Empty() || !fCurrent->IsLineElement()) {
    TElement* B = fCurrent->IsLineElement() ? static_cast<TElement*>(fCurrent->NearestBlockParent()) : fCurrent;
    if (!B) return;
    DocChanged(B, eopOther, true);
    AlignBlock(B, D);
  } else {
    // 2. The selection: one snapshot over every block it touches.
    TElement* top = sel->TopElement();
    DocChanged(top == ContainingBlock(sel->RealStartElement()) ? ParentScope(top) : top, eopOther, true);
    if (sel->CellMode) {
      ApplyCellCSS(D);
    } else {
      TElement* E = sel->RealStartElement();
      TElement* end = sel->RealEndElement();
      TElement* B = E ? static_cast<TElement*>(E->NearestBlockParent()) : nullptr;
      TElement* last = sel->LastSelected();
      if (B && sel->FullSelected(B) && last && ElementInside(last, B)) {
        AlignBlock(B, D);
        BlocksChanged(*this, sel, repaint);
        return;
      }
      // A walk over the line elements; each block touched, and the blocks nested in it, take the declaration.
      while (E && end && E->Index <= end->Index && sel->InSelection(E)) {
        if (E == end && sel->RealEndPos() == 0) break;
        B = static_cast<TElement*>(E->NearestBlockParent());
        if (!B || !sel->PartiallyInSelection(B)) {
          E = E->NextLineElement();
          continue;
        }
        AlignBlock(B, D);
        TElement* lastInside = B->LastDescendant();
        if (lastInside != B)
          for (TElement* e = B->NextElement(); e; e = e->NextElement()) {
            if (!Is<TTextElement>(e) && IsBlockLike(e)) AlignBlock(e, D);
            if (e == lastInside) break;
          }
        E = lastInside->NextLineElement();
      }
    }
  }
  // 3. Laid out again.
  BlocksChanged(*this, sel, repaint);
}

void THtEditorCore::SetVerticalAlignment(const String& VAlign) {
  if (!fCurrent || !PlainCssWord(VAlign)) return;
  const String D = u"vertical-align: " + VAlign + u";";
  const Boolean repaint = !fCaretDisabled;
  TFormatCaretGuard guard(*this);
  TDocSelection* sel = Selection();
  if (sel) sel->SaveSelection();
  if (!sel || sel->Empty() || !sel->CellMode) {
    TElement* C = ParentCell(fCurrent);
    if (!C) return;
    DocChanged(C, eopOther, true);
    C->AddCSS(D, true);
    C->StyleChanged(true);
  } else {
    DocChanged(sel->TopElement(), eopOther, true);
    ApplyCellCSS(D);
  }
  BlocksChanged(*this, sel, repaint);
}

void THtEditorCore::SetHeaderLevel(Integer Level) {
  // Only "h1" to "h6" exist; any other level would make an element no style sheet knows.
  if (!fCurrent || Level < 0 || Level > 6) return;
  THtDocument* doc = EditorDocument();
  auto* B = static_cast<TElement*>(fCurrent->NearestBlockParent());
  if (!B || B == doc || !B->Parent() || OneOf(B->Tag(), {u"td", u"th"})) return;
  TFormatCaretGuard guard(*this);
  TDocSelection* sel = Selection();
  if (sel) sel->SaveSelection();
  DocChanged(B, eopOther, true);
  B->SetTag(Level == 0 ? fDefaultParaTag : u"h" + IntToStr(Level));
  B->StyleChanged(true);
  BlocksChanged(*this, sel, true);
}

void THtEditorCore::SetLineHeight(const String& LineHeight) {
  if (!fCurrent || !PlainCssWord(LineHeight)) return;
  THtDocument* doc = EditorDocument();
  auto* B = static_cast<TElement*>(fCurrent->NearestBlockParent());
  if (!B || B == doc || !B->Parent()) return;
  TFormatCaretGuard guard(*this);
  TDocSelection* sel = Selection();
  if (sel) sel->SaveSelection();
  DocChanged(B, eopOther, true);
  B->AddCSS(u"line-height: " + LineHeight + u";", true);
  B->StyleChanged(true);
  BlocksChanged(*this, sel, true);
}

// ---- Lists ----------------------------------------------------------------------------------------------------------

void THtEditorCore::SetListStyle(const String& ListStyle, const String& ListStyleType) {
  // A list is "ul" or "ol": any other text would become a tag of the saved HTML.
  if (!fCurrent || (ListStyle != u"ul" && ListStyle != u"ol")) return;
  if (!ListStyleType.empty() && !PlainCssWord(ListStyleType)) return;
  TDocSelection* sel = Selection();
  TElement* L = AncestorTagged(fCurrent, {u"ol", u"ul"});
  if (!L) {
    ListSelection(ListStyle, nullptr);
    return;
  }
  TFormatCaretGuard guard(*this);
  if (sel) sel->SaveSelection();
  DocChanged(L, eopOther, true);
  L->SetTag(ListStyle);
  L->ClearCSS(u"list-style-type", true);
  if (THtAttributes* a = L->Attributes(); a && L->HasAttribute(u"style") && Trim(L->GetAttribute(u"style")).empty())
    a->ClearAttr(u"style");
  // Written into the style attribute, so that saved and sent HTML keep the numbering.
  if (!ListStyleType.empty()) L->AddCSS(u"list-style-type: " + ListStyleType + u";", true);
  L->StyleChanged(true);
  BlocksChanged(*this, sel, false);
}

void THtEditorCore::ListSelection(const String& ListTag, TElement* Target) {
  TDocSelection* sel = Selection();
  THtDocument* doc = EditorDocument();
  if (!doc) return;
  TFormatCaretGuard guard(*this);
  if (sel) sel->SaveSelection();
  // The schema's question for a unit, asked before anything changes: a refused unit stays as it is.
  auto allowed = [&](TElement* U) {
    TElement* home = Target ? Target : (IsCell(U) ? U : U->Parent());
    return home && CanAddTag(ListTag, home);
  };
  std::vector<TElement*> units;
  TElement* scope = nullptr;
  TElement* bodyRun = nullptr;  // the body's child that becomes an item of its own
  if (!sel || sel->Empty()) {
    // 1. The caret's unit: its nearest paragraph, item or cell, else its nearest block.
    if (!fCurrent) return;
    TElement* U = AncestorTagged(fCurrent, {u"li", u"p", u"td", u"th"});
    if (!U) U = AncestorTagged(fCurrent, fDefaultParaTag);
    if (!U) U = BlockOrCellAncestor(fCurrent);
    if (!U) return;
    if (U == doc->Body()) {
      // Text of the body: the body's child holding the caret goes into a new item (an item inside an inline
      // element of the body would put a block inside a line).
      bodyRun = fCurrent;
      while (bodyRun->Parent() && bodyRun->Parent() != U) bodyRun = bodyRun->Parent();
      if (!CanAddTag(u"li", U) || !CanAddTag(ListTag, U)) return;
      scope = U;
    } else {
      if (!allowed(U)) return;
      units.push_back(U);
    }
  } else {
    // 2. Every unit the selection touches, in order.
    TElement* E = FirstLineOfSelection(sel);
    if (E && Is<TTextElement>(E) && static_cast<TTextElement*>(E)->VisibleLength() == 0) E = E->NextLineElement();
    if (!E || !sel->InSelection(E)) return;
    auto unitOf = [&](TElement* X) -> TElement* {
      TElement* U = AncestorTagged(X, {u"li", u"p", u"td", u"th"});
      if (!U) U = BlockOrCellAncestor(X);
      return U == doc->Body() ? nullptr : U;
    };
    for (TElement* U : SelectedUnits(sel, E, unitOf, false))
      if (allowed(U)) units.push_back(U);
    scope = sel->TopElement();
  }
  if (units.empty() && !bodyRun) return;
  // The snapshot holds the units' parents: an item may join a list before or after it.
  for (TElement* U : units) scope = scope ? Widened(scope, ParentScope(U)) : ParentScope(U);
  DocChanged(scope, eopOther, true);
  if (bodyRun) {
    TElement* li = NewPlain(u"li");
    bodyRun->Parent()->InsertBefore(bodyRun, li);
    li->Add(bodyRun);
    units.push_back(li);
  }
  for (TElement* U : units) MakeListItem(U, ListTag, Target);
  // 3. Laid out again, the selection back.
  BlocksChanged(*this, sel, false);
}

void THtEditorCore::MakeListItem(TElement* E, const String& ListTag, TElement* Target) {
  HT_ASSERT(E != nullptr, kEditorModule);
  // 1. The schema decides where the list would stand.
  TElement* home = Target ? Target : (IsCell(E) ? E : E->Parent());
  if (!home || !CanAddTag(ListTag, home)) return;
  // 2. A cell keeps its place: its content becomes the item.
  if (IsCell(E)) {
    TElement* li = NewPlain(u"li");
    while (E->Count() > 0) li->Add(AsElement(E->GetNode(0)));
    E->Add(li);
    RelayoutDocument();
    E = li;
  }
  E->SetTag(u"li");
  E->StyleChanged(true);
  if (!Target) {
    // 3. A list of the tag right before: E is its last item, and a list of the same tag after joins it.
    if (TElement* P = PreviousTaggedSibling(E); P && SameText(P->Tag(), ListTag)) {
      P->Add(E);
      if (TElement* N = P->NextNonEmptySibling(); N && N->Tag() == P->Tag())
        JoinBlocks(N, P, AsElement(P->LastChild()), true);
      return;
    }
    // 4. A list of the tag right after: E is its first item, and a list of the same tag before joins it.
    if (TElement* N = NextTaggedSibling(E); N && SameFormatTag(N->Tag(), ListTag)) {
      N->AppendChild(E);
      if (TElement* Q = N->PreviousNonEmptySibling(); Q && Q->Tag() == N->Tag()) JoinBlocks(Q, N, nullptr, true);
      return;
    }
  }
  // 5. A new list: at the end of Target, else right after E.
  TElement* L = NewPlain(ListTag);
  if (Target)
    Target->Add(L);
  else
    E->Parent()->InsertAfter(E, L);
  L->Add(E);
}

void THtEditorCore::UnListSelection() {
  TDocSelection* sel = Selection();
  THtDocument* doc = EditorDocument();
  if (!fCurrent || !doc) return;
  TFormatCaretGuard guard(*this);
  if (sel) sel->SaveSelection();
  TElement *First = nullptr, *Last = nullptr;
  if (!sel || sel->Empty()) {
    // 1. The item at the caret.
    First = Last = AncestorTagged(fCurrent, u"li");
  } else {
    // 2. The items from the selection's start to its end that share the first one's list.
    TElement* E = FirstLineOfSelection(sel);
    if (!E || !sel->InSelection(E)) return;
    TElement* end = sel->RealEndElement();
    for (TElement* e = E; e; e = e->NextElement()) {
      TElement* I = SameText(e->Tag(), u"li") ? e : AncestorTagged(e, u"li");
      if (I && !First)
        First = I;
      else if (I && ContainingBlock(I) == ContainingBlock(First))
        Last = I;
      if (e == end) break;
    }
    if (!Last) Last = First;
  }
  if (!First) return;
  // 3. The list.
  TElement* L = ContainingBlock(First);
  if (!L || !L->Parent() || Last->Parent() != L || First->Parent() != L) return;
  TElement* LP = L->Parent();
  if (First == L->FirstChildTag() && Last == L->LastChildTag()) {
    // 4. The whole list dissolves into paragraphs at its place (recorded as the list's parent, so that one undo
    // gives the list back).
    DocChanged(LP, eopOther, true);
    for (TElement* item : ItemsOf(L)) {
      item->SetTag(fDefaultParaTag);
      item->StyleChanged(true);
    }
    Dissolve(L);
  } else {
    // 5. The list split before First; the items up to Last move out between the halves as paragraphs.
    DocChanged(LP, eopOther, true);
    std::vector<TElement*> moving;
    for (TElement* e = First; e; e = e->Next()) {
      moving.push_back(e);
      if (e == Last) break;
    }
    TElement *Before = nullptr, *After = nullptr;
    if (!SplitBlockAt(L->Tag(), First, Before, After, false)) return;
    for (TElement* e : moving) {
      if (e->Tag() == u"li") {
        e->SetTag(fDefaultParaTag);
        e->StyleChanged(true);
      }
      LP->InsertBefore(After, e);
    }
    if (Before && Before->Parent()) {
      TElement* parent = Before->Parent();
      if (ItemsOf(Before).empty()) parent->DeleteChild(Before);
      if (After && After->Parent() == parent && ItemsOf(After).empty()) parent->DeleteChild(After);
      if (OneOf(parent->Tag(), {u"td", u"th"}) && parent->Count() == 1)
        if (TElement* p = AsElement(parent->GetNode(0)); p && p->Tag() == u"p") JoinBlocks(p, parent, p, true);
    }
  }
  // 6. Laid out again, the selection back.
  SetModified(true);
  BlocksChanged(*this, sel, false);
}

// ---- Indentation ----------------------------------------------------------------------------------------------------

void THtEditorCore::IncreaseIdent() {
  TDocSelection* sel = Selection();
  THtDocument* doc = EditorDocument();
  if (!fCurrent || !doc) return;
  TFormatCaretGuard guard(*this);
  if (sel) sel->SaveSelection();
  std::vector<TElement*> units;
  TElement* scope = nullptr;
  auto listOf = [](TElement* X) -> TElement* {
    if (!X) return nullptr;
    return OneOf(X->Tag(), {u"ul", u"ol"}) ? X : AncestorTagged(X, {u"ul", u"ol"});
  };
  if (!sel || sel->Empty()) {
    // 1. The caret's unit: an item is recorded with its list; a block that gets wrapped with its parent.
    TElement* U = IndentableBlock(fCurrent);
    if (!U) return;
    TElement* list = listOf(U);
    scope = list ? list : (U->Tag() == u"p" ? U : ParentScope(U));
    units.push_back(U);
  } else {
    // 2. Every unit the selection touches.
    units = SelectedUnits(sel, FirstLineOfSelection(sel), IndentableBlock, false);
    TElement* top = sel->TopElement();
    scope = listOf(top) ? listOf(top) : top;
    for (TElement* U : units) scope = Widened(scope, listOf(U) ? listOf(U) : ParentScope(U));
  }
  // The snapshot is recorded right before the first change: a command that moves nothing leaves no undo step and
  // does not mark the document modified.
  Boolean changed = false, endedEarly = false;
  auto changing = [&] {
    if (!changed) DocChanged(scope, eopOther, true);
    changed = true;
  };
  // 3. Each unit one level deeper.
  for (TElement* U : units) {
    TElement* List = AncestorTagged(U, {u"ul", u"ol"});
    if (List) {
      TElement* Item = U->Tag() == u"li" ? U : AncestorTagged(U, u"li");
      if (!Item) continue;
      // The anchor: an earlier item of the same list, or a list nested in one.
      TElement* anchor = nullptr;
      for (TElement* a = Item->PreviousElement(); a && a != List && ElementInside(a, List); a = a->PreviousElement()) {
        if (a->Tag() == u"li" && ContainingBlock(a) == List &&
            std::find(units.begin(), units.end(), a) == units.end()) {
          anchor = a;
          break;
        }
        if (OneOf(a->Tag(), {u"ul", u"ol"}) && ContainingBlock(ContainingBlock(a)) == List) {
          anchor = a;
          break;
        }
      }
      if (!anchor) {
        endedEarly = true;
        break;
      }
      if (anchor->Tag() == u"li") {
        if (CanAddTag(List->Tag(), anchor)) {
          changing();
          MakeListItem(U, List->Tag(), anchor);
        }
      } else if (CanAddTag(Item->Tag(), anchor)) {
        changing();
        anchor->Add(Item);
      }
    } else if (U->Tag() == u"p") {
      if (U->Parent() && CanAddTag(u"blockquote", U->Parent())) {
        changing();
        U->SetTag(u"blockquote");
        U->AddCSS(u"margin-right:0px", true);
        U->StyleChanged(true);
      }
    } else {
      if (!U->Parent() || !CanAddTag(u"blockquote", U->Parent())) {
        endedEarly = true;
        break;
      }
      changing();
      (void)WrapBlock(U, u"blockquote", u"style=\"margin-right:0px\"");
    }
    RelayoutDocument();
  }
  // 4. Nothing moved: nothing to show. Units moved before an early end keep their place, and the editor shows them.
  if (!changed && endedEarly) return;
  if (changed) SetModified(true);
  BlocksChanged(*this, sel, false);
}

void THtEditorCore::DecreaseIdent() {
  TDocSelection* sel = Selection();
  THtDocument* doc = EditorDocument();
  if (!fCurrent || !doc) return;
  TFormatCaretGuard guard(*this);
  if (sel) sel->SaveSelection();
  std::vector<TElement*> units;
  TElement* scope = nullptr;
  if (!sel || sel->Empty()) {
    // 1. The caret's item or quote.
    if (TElement* N = AncestorTagged(fCurrent, {u"li", u"blockquote"})) units.push_back(N);
  } else {
    // 2. Every item or quote the selection touches.
    scope = sel->TopElement();
    units = SelectedUnits(
        sel, FirstLineOfSelection(sel), [](TElement* X) { return AncestorTagged(X, {u"li", u"blockquote"}); }, true);
  }
  if (units.empty()) return;
  // The snapshot holds every place an item leaves or lands in (an item out of a nested list lands in the outer
  // list, beside its former parent item).
  for (TElement* N : units) scope = scope ? Widened(scope, OutdentScope(N)) : OutdentScope(N);
  DocChanged(scope, eopOther, true);
  // 3. From the last unit to the first.
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    OutdentElement(*it);
    RelayoutDocument();
  }
  // 4. Laid out again, the selection back.
  SetModified(true);
  BlocksChanged(*this, sel, false);
}

void THtEditorCore::OutdentElement(TElement* E) {
  THtDocument* doc = EditorDocument();
  if (!E || !E->Parent() || !doc) return;
  if (E->Tag() == u"blockquote") {
    // A quote in the body becomes a paragraph; a nested one leaves its quote, or dissolves into it.
    TElement* parent = E->Parent();
    if (ContainingBlock(E) == doc->Body()) {
      E->SetTag(fDefaultParaTag);
      E->StyleChanged(true);
    } else if (parent->Tag() == u"blockquote" && parent->Parent() && parent->FirstNonEmptyChild() == E &&
               parent->LastNonEmptyChild() == E) {
      JoinBlocks(parent, parent->Parent(), parent, true);
    } else {
      JoinBlocks(E, parent, E, true);
    }
    SetModified(true);
    return;
  }
  // A list item: L its list, O the outer item when L is nested.
  TElement* L = ContainingBlock(E);
  if (!L || L != E->Parent() || !OneOf(L->Tag(), {u"ul", u"ol"}) || !L->Parent()) return;
  TElement* O = AncestorTagged(L, u"li");
  const std::vector<TElement*> items = ItemsOf(L);
  auto toParagraph = [this](TElement* X) {
    X->SetTag(fDefaultParaTag);
    X->StyleChanged(true);
  };
  if (items.size() == 1) {
    // The only item: the list goes.
    if (O) {
      O->Parent()->InsertAfter(O, E);
    } else {
      toParagraph(E);
      L->Parent()->InsertBefore(L, E);
    }
    L->Parent()->DeleteChild(L);
    if (TElement* cell = E->Parent(); cell && OneOf(cell->Tag(), {u"td", u"th"}) && cell->Count() == 1)
      JoinBlocks(E, cell, E, true);
  } else if (items.back() == E) {
    // The last item: right after its list, or after the outer item.
    if (O) {
      O->Parent()->InsertAfter(O, E);
    } else {
      toParagraph(E);
      L->Parent()->InsertAfter(L, E);
    }
  } else {
    // A middle item: the list split at it; with an outer item, the items that followed go with it as its own list.
    TElement *Before = nullptr, *After = nullptr;
    if (!SplitBlockAt(L->Tag(), E, Before, After, false)) return;
    if (O) {
      O->Parent()->InsertAfter(O, E);
      if (After) E->Add(After);
    } else {
      toParagraph(E);
      After->Parent()->InsertBefore(After, E);
      if (ItemsOf(After).empty()) After->Parent()->DeleteChild(After);
      if (Before && Before->Parent() && ItemsOf(Before).empty()) Before->Parent()->DeleteChild(Before);
    }
  }
  SetModified(true);
}

// ---- Empty paragraphs at the end --------------------------------------------------------------------------------------

void THtEditorCore::RemoveTrailingEmptyPara() {
  THtDocument* doc = EditorDocument();
  TElement* body = doc ? doc->Body() : nullptr;
  if (!body) return;
  // 1. The last thing the body shows, past blank text.
  TElement* P = body->LastDescendant();
  while (P && P != body && Is<TTextElement>(P) && IsBlankText(static_cast<TTextElement*>(P))) P = P->PreviousElement();
  if (!P || P == body || !ElementInside(P, body)) return;
  if (P->Tag() != fDefaultParaTag) P = AncestorTagged(P, fDefaultParaTag);
  // 2. Empty default paragraphs deleted from there backwards (blank text between them skipped); the body's first
  // block stays, so that the caret keeps a line.
  Boolean recorded = false;
  while (P && P->Tag() == fDefaultParaTag && IsEmptyBlock(P)) {
    TElement* prev = P->Previous();
    while (prev && Is<TTextElement>(prev) && IsBlankText(static_cast<TTextElement*>(prev))) prev = prev->Previous();
    if (!prev && P->Parent() == body) break;
    if (!recorded) {
      DocChanged(P->Parent(), eopOther, true);
      recorded = true;
    }
    RemoveElement(P);
    P = prev;
  }
  Refresh(true);
}

// ---- The typing style's paragraph and cell alignment -----------------------------------------------------------------

void THtEditorTextStyle::SetParaAlign(THAlign Value) {
  THtEditorCore* ed = fEditor;
  TElement* cur = ed ? ed->Current() : nullptr;
  if (!ed || !cur) return;
  TDocSelection* sel = ed->Selection();
  // 1. An image floats to the side (or stops floating); the style's alignment stays.
  if (cur->Tag() == u"img") {
    ed->DocChanged(cur, eopOther, true);
    if (THtAttributes* a = cur->Attributes(); a && cur->HasAttribute(u"align")) {
      a->ClearAttr(u"align");
      cur->RemoveVirtualCSS(u"text-align");
    }
    if (Value == thLeft || Value == thRight) {
      const String side = Value == thLeft ? u"left" : u"right";
      cur->AddCSS(u"float: " + side + u";", true);
      cur->SetAttr(u"align", side);
    } else if (Value == thCenter || Value == thJustify) {
      cur->ClearCSS(u"float", true);
    }
    cur->StyleChanged(true);
    ed->Refresh(true);
    return;
  }
  // 2. Cell mode: the table's attribute when it is selected whole, else the cells' CSS.
  if (sel && !sel->Empty() && sel->CellMode) {
    ed->DocChanged(sel->TopElement(), eopOther, true);
    String V;
    if (Value == thLeft) V = u"left";
    if (Value == thRight) V = u"right";
    if (Value == thCenter) V = u"center";
    if (Value == thJustify) V = u"justify";
    TElement* table = sel->SingleTable ? sel->SelectedTable() : nullptr;
    if (table && sel->FullSelected(table)) {
      (void)table->SetAttribute(u"align", V);
      ed->Refresh(true);
    } else {
      ed->ApplyCellCSS(u"text-align:" + V);
      ed->Refresh(true);
    }
    return;
  }
  // 3. The blocks at the caret or in the selection.
  if (Value == fParaAlign) return;
  fParaAlign = Value;
  if (sel) sel->SaveSelection();
  {
    TCaretUpdatesSuspended suspended(*ed);
    if (Value == thLeft) ed->SetAlignment(u"left");
    if (Value == thRight) ed->SetAlignment(u"right");
    if (Value == thCenter) ed->SetAlignment(u"center");
    if (Value == thJustify) ed->SetAlignment(u"justify");
  }
  ed->UpdateCaret();
  if (sel) sel->RestoreSelection();
  ed->EditorRepaint();
}

void THtEditorTextStyle::SetVAlign(TVAlign Value) {
  if (Value == fVAlign || !fEditor) return;
  fVAlign = Value;
  switch (Value) {
    case vaBaseLine: fEditor->SetVerticalAlignment(u"baseline"); break;
    case vaTop: fEditor->SetVerticalAlignment(u"top"); break;
    case vaBottom: fEditor->SetVerticalAlignment(u"bottom"); break;
    case vaMiddle: fEditor->SetVerticalAlignment(u"middle"); break;
    default: break;
  }
  fEditor->EditorRepaint();
}

}  // namespace ht
