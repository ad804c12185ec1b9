// Deletion at the caret: Delete and Backspace of characters (a surrogate pair or a CR LF as one), of line breaks and
// objects, and at block boundaries (joining the next block's content into the caret's line, removing an empty list
// or a following table); deleting one element; and the clean-up that keeps the tree editable afterwards (a
// no-break space in every emptied block, no empty formatting wrapper, no empty list item). Every deletion records
// one undo snapshot wide enough for everything it changes, before its first change.
#include <algorithm>
#include <vector>

#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "layout/element_style.h"
#include "layout/text_element.h"
#include "platform/rtl/strings.h"

namespace ht {

using namespace editor_tree;

namespace {

const String kPlaceholder(1, kNbsp);

Boolean IsFormattingWrapper(const String& Tag) {
  return OneOf(Tag, {u"a", u"span", u"b", u"i", u"u", u"s", u"font"});
}

Boolean IsTablePart(const String& Tag) {
  return OneOf(Tag, {u"td", u"th", u"tr", u"tbody", u"tfoot", u"thead", u"col", u"colgroup"});
}

Boolean IsHighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
Boolean IsLowSurrogate(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

// Characters of S that go together with the one at Index (0-based): two for a real surrogate pair or CR LF, else
// one. A lone half or a lone CR goes alone, so that its neighbour is never lost.
size_t CharWidthAt(const String& S, size_t Index) {
  if (Index + 1 < S.size() &&
      ((IsHighSurrogate(S[Index]) && IsLowSurrogate(S[Index + 1])) || (S[Index] == u'\r' && S[Index + 1] == u'\n')))
    return 2;
  return 1;
}

// Formatting wrappers above E that hold only E's line are taken away upwards (their children take their place).
void UnwrapSingleWrappers(TElement* E) {
  TElement* child = E;
  TElement* w = E->Parent();
  while (w && IsFormattingWrapper(w->Tag()) && w->Count() == 1 && w->Parent()) {
    TElement* up = w->Parent();
    up->InsertBefore(w, child);
    up->DeleteChild(w);
    w = up;
  }
}

// What UnwrapSingleWrappers(E) changes: the parent of the outermost wrapper that holds only E's line (E's parent
// when there is none), for a snapshot that still stands after the unwrapping.
TElement* SingleWrappersParent(TElement* E) {
  TElement* child = E;
  TElement* w = E->Parent();
  while (w && IsFormattingWrapper(w->Tag()) && w->Count() == 1 && w->Parent()) {
    child = w;
    w = w->Parent();
  }
  return child->Parent();
}

Boolean HasAncestorTag(TElement* E, const char16_t* Tag) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
    if (p->Tag() == Tag) return true;
  return false;
}

Boolean HasClass(TElement* E, const char16_t* Class) { return E && E->GetAttribute(u"class") == Class; }

// Whether an element below E has the tag.
Boolean HoldsTag(TElement* E, const char16_t* Tag) {
  const TElement* end = AfterSubtree(E);
  for (TElement* x = E->NextElement(); x && x != end; x = x->NextElement())
    if (x->Tag() == Tag) return true;
  return false;
}

// The nearest "td", "th", "tr" or "table" around E; nil when none.
TElement* TableScope(TElement* E) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
    if (OneOf(p->Tag(), {u"td", u"th", u"tr", u"table"})) return p;
  return nullptr;
}

}  // namespace

// ---- Emptiness ------------------------------------------------------------------------------------------------------

Boolean THtEditorCore::IsEmptyInline(TElement* Node) const {
  if (!Node) return true;
  for (Integer i = 0; i < Node->Count(); ++i) {
    TElement* c = AsElement(Node->GetNode(i));
    if (!c) continue;
    if (c->IsLineBreak() || !IsInlineDisplay(c)) return false;
    if (TTextElement* t = AsTextElement(c)) {
      if (!t->Text.empty()) return false;
      continue;
    }
    if (c->Tag() == u"img" || !IsEmptyInline(c)) return false;
  }
  return true;
}

Boolean THtEditorCore::IsEmptyBlock(TElement* Node) const {
  if (!Node) return true;
  for (Integer i = 0; i < Node->Count(); ++i) {
    TElement* c = AsElement(Node->GetNode(i));
    if (!c) continue;
    if (c->IsLineBreak()) continue;
    if (TTextElement* t = AsTextElement(c)) {
      for (Char ch : t->Text)
        if (ch != u'\t' && ch != u'\n' && ch != u'\r' && ch != u' ' && ch != kNbsp) return false;
      continue;
    }
    if (IsBlockLike(c)) {
      if (!IsEmptyBlock(c)) return false;
      continue;
    }
    if (c->Tag() == u"img" || c->Tag() == u"hr" || !IsEmptyInline(c)) return false;
  }
  return true;
}

// ---- Moving the caret away ------------------------------------------------------------------------------------------

void THtEditorCore::StoreCaretUserX() { Caret.UserX = Caret.X + Unscale(EditorOffsetX()); }

void THtEditorCore::MoveCaretOutOf(TElement* E) {
  if (!E) return;
  if (fCurrent && ElementInside(fCurrent, E)) {
    if (TElement* next = E->LastDescendant()->NextLineElement()) {
      fCurrent = next;
      Caret.CurrentChar = CurrentIsText() ? CurrentText()->FirstChar() : 0;
    } else if (TElement* prev = CaretStopBefore(E)) {
      CarettoEndof(prev);
    } else {
      fCurrent = nullptr;
    }
  }
  if (TDocSelection* sel = Selection(); sel && !sel->Empty()) {
    if ((sel->StartElement() && ElementInside(sel->StartElement(), E)) ||
        (sel->EndElement() && ElementInside(sel->EndElement(), E)))
      sel->Clear();
  }
}

void THtEditorCore::RemoveElement(TElement* E) {
  if (!E || !E->Parent()) return;
  TElement* parent = E->Parent();
  // The only item of a list, or the only term or definition of a definition list: the list goes instead.
  auto countTags = [parent](std::initializer_list<const char16_t*> Tags) {
    Integer n = 0;
    for (Integer i = 0; i < parent->Count(); ++i)
      if (TElement* c = AsElement(parent->GetNode(i)); c && OneOf(c->Tag(), Tags)) ++n;
    return n;
  };
  if ((E->Tag() == u"li" && OneOf(parent->Tag(), {u"ul", u"ol"}) && countTags({u"li"}) == 1) ||
      (OneOf(E->Tag(), {u"dt", u"dd"}) && parent->Tag() == u"dl" && countTags({u"dt", u"dd"}) == 1)) {
    RemoveElement(parent);
    return;
  }
  if (fCurrent && ElementInside(fCurrent, E)) {
    if (TElement* prev = CaretStopBefore(E))
      CarettoEndof(prev);
    else
      CarettoStartof(E->LastDescendant()->NextLineElement());
  }
  MoveCaretOutOf(E);
  parent->DeleteChild(E);
  SetModified(true);
  if (!fCurrent) {
    RelayoutDocument();
    CaretStart();
  }
}

void THtEditorCore::DeleteTextElement(TTextElement* T) {
  if (!T || !T->Parent()) return;
  if (T == fCurrent) {
    TElement* block = NearestBlock(T);
    TElement* next = T->NextLineElement();
    TElement* prev = T->PreviousLineElement();
    TElement* to = nullptr;
    if (next && NearestBlock(next) == block)
      to = next;
    else if (prev && NearestBlock(prev) != block && next && ElementInside(NearestBlock(next), block))
      to = next;
    else
      to = prev ? prev : next;
    fCurrent = to;
    if (TTextElement* t = AsTextElement(to))
      Caret.CurrentChar = to == next ? t->FirstChar() : t->LastVisibleChar() + 1;
    else
      Caret.CurrentChar = 1;
  }
  T->Parent()->DeleteChild(T);
}

void THtEditorCore::DeleteElement(TElement* E, Boolean AddHistory, Boolean CaretForward) {
  if (!E || !E->Parent()) return;
  // 1. An inline parent that holds only E goes with it.
  while (E->Parent()->Parent() && IsInlineDisplay(E->Parent()) && E->Parent()->Count() == 1) E = E->Parent();
  TElement* parent = E->Parent();
  // 2. The snapshot: of the parent, or of the list's parent when an item may go with its list.
  if (AddHistory) {
    TElement* top = parent;
    if (parent->Tag() == u"li")
      for (TElement* p = parent; p; p = p->Parent())
        if (!OneOf(p->Tag(), {u"li", u"ul", u"ol"}) || !p->Parent()) {
          top = p;
          break;
        }
    DocChanged(top, eopOther, true);
  }
  // 3. The caret leaves E: forward, or back within E's block.
  Boolean moved = false;
  if (fCurrent && ElementInside(fCurrent, E)) {
    moved = true;
    TElement* block = NearestBlock(E);
    TElement* next = E->LastDescendant()->NextLineElement();
    TElement* prev = CaretStopBefore(E);
    const Boolean nextElsewhere = next && NearestBlock(next) != block && !ElementInside(next, E);
    if (next && !(nextElsewhere && !CaretForward && prev && block && ElementInside(prev, block))) {
      fCurrent = next;
      Caret.CurrentChar = CurrentIsText() ? CurrentText()->FirstChar() : 0;
    } else if (prev) {
      CarettoEndof(prev);
    } else {
      fCurrent = nullptr;
    }
  }
  // 4. The selection, then E.
  MoveCaretOutOf(E);
  parent->DeleteChild(E);
  SetModified(true);
  // 5. An emptied list item goes (with its list when it was the only one); an emptied cell, and a block the caret
  // stood in that is left with no child at all (a heading that held only a picture), keeps a caret stop. A block
  // that still holds its placeholder text needs none.
  if (parent->Tag() == u"li" && IsEmptyBlock(parent)) {
    RemoveElement(parent);
  } else if (moved && parent != EditorDocument()->Body() && IsEmptyBlock(parent) &&
             (OneOf(parent->Tag(), {u"td", u"th"}) || (DisplayOf(parent) == dsBlock && parent->Count() == 0))) {
    TTextElement* t = static_cast<TTextElement*>(parent->InsertAfter(nullptr, EditorDocument()->CreateTextNode(u"").release()));
    t->SetAndPrepareContent(kPlaceholder);
    fCurrent = t;
    Caret.CurrentChar = 1;
  }
  // 6. Laid out again.
  Refresh(true);
}

// ---- Delete -----------------------------------------------------------------------------------------------------------

void THtEditorCore::DeleteChar(TElement* E, Integer Pos) {
  THtDocument* doc = EditorDocument();
  if (!E || !doc || !E->Parent()) return;
  // A deleted run may not be edited, but the caret at its end deletes what follows it: past the run's last
  // character, with the next line element outside any deletion, the deletion goes on from there.
  const auto deletesAfterDeletedRun = [&] {
    const TElementStyle* s = E->Style();
    if ((s && !s->ContentEditable()) || !IsInDeleted(E) || Pos <= E->LastChar()) return false;
    TElement* next = E->NextLineElement();
    return next && !IsInDeleted(next);
  };
  if (!CanEditElement(E) && !deletesAfterDeletedRun()) return;
  TTextElement* T = E->IsLineBreak() ? nullptr : AsTextElement(E);
  // 1. A footnote goes whole.
  for (TElement* p : {E->Parent(), E->Parent()->Parent()})
    if (HasClass(p, u"footnote") && p->Parent()) {
      DocChanged(p->Parent(), eopOther, true);
      RemoveElement(p);
      Refresh(true);
      return;
    }
  // 2. A template field goes whole, from its first character only.
  for (TElement* p = E->Parent(); p; p = p->Parent())
    if (p->Tag() == u"xtemplate") {
      if (Pos != 1 || !p->Parent()) return;
      DocChanged(p->Parent(), eopOther, true);
      if (ElementInside(fCurrent, p)) {
        if (TElement* prev = CaretStopBefore(p)) CarettoEndof(prev);
      }
      // While changes are tracked the field stays, marked deleted (inside an insertion it goes for real).
      if (fTrackChanges && !IsInAdded(p)) {
        (void)MarkDeleted(p);
      } else {
        MoveCaretOutOf(p);
        p->Parent()->DeleteChild(p);
      }
      SetModified(true);
      Refresh(true);
      return;
    }
  // While changes are tracked, a character outside an insertion moves into a deletion marker instead.
  if (fTrackChanges && T && !IsInAdded(T) && Pos >= 1 && static_cast<size_t>(Pos - 1) < T->Text.size() &&
      Pos <= T->LastVisibleChar() && T->Text != kPlaceholder) {
    const size_t at = static_cast<size_t>(Pos - 1);
    TrackDeletedChars(T, at, CharWidthAt(T->Text, at), true);
    return;
  }
  // 3. A character inside a run of at least two.
  if (T && T->LastVisibleChar() >= Pos && T->LastVisibleChar() > 1 && Pos >= 1) {
    DocChanged(T->Parent(), eopBackspace, true);
    String s = T->Text;
    const size_t at = static_cast<size_t>(Pos - 1);
    if (at < s.size()) s.erase(at, CharWidthAt(s, at));
    if (s.empty() && !T->NextLineElement()) s = kPlaceholder;
    T->SetAndPrepareContent(s);
    SetModified(true);
    RelayoutElement(T);
    EditorRepaint();
    return;
  }
  // 4. A line break or an object.
  if (E->IsLineBreak() || (!T && Pos < 2)) {
    if (!TrackDeletedObject(E, true)) DeleteElement(E, true, true);
    return;
  }
  if (!T) return;
  // 5. The only visible character of a run.
  if (Pos <= T->LastVisibleChar() && (T->Text != kPlaceholder || T->NextLineElement())) {
    Boolean blank = true;
    for (Char c : T->Text)
      if (c >= 33) blank = false;
    if (blank) {
      DeleteElement(T, true, true);
      return;
    }
    TElement* block = NearestBlock(T);
    // The snapshot covers what the emptied run takes with it: its block's parent, else its parent.
    TElement* top = block && block->Parent() && !IsTablePart(block->Tag()) ? block->Parent() : T->Parent();
    // A run left as a placeholder gives up the wrappers that held only it (an insertion marker among them).
    top = CommonAncestor(top, SingleWrappersParent(T));
    DocChanged(top, eopOther, true);
    String s = T->Text;
    const size_t at = static_cast<size_t>(Pos - 1);
    if (at < s.size()) s.erase(at, CharWidthAt(s, at));
    if (s.empty()) {
      TElement* before = T->PreviousElement();
      if (AsTextElement(before) && !before->IsLineBreak() && ElementInside(before, block)) {
        // The caret goes to the end of the text before; the emptied run goes.
        if (fCurrent == T) CarettoEndof(before);
        T->Parent()->DeleteChild(T);
        SetModified(true);
        Refresh(true);
        return;
      }
      if (!T->NextLineElement() || !block || IsTablePart(block->Tag())) {
        // The document's (or a cell's) last line keeps a caret stop without its formatting.
        s = kPlaceholder;
        T->SetAndPrepareContent(s);
        UnwrapSingleWrappers(T);
        if (fCurrent == T) Caret.CurrentChar = 1;
        SetModified(true);
        Refresh(true);
        return;
      }
      T->SetAndPrepareContent(s);
      if (IsEmptyBlock(block))
        DeleteElement(block, false, true);
      else
        DeleteElement(T, false, true);
      return;
    }
    T->SetAndPrepareContent(s);
    SetModified(true);
    Refresh(true);
    return;
  }
  // 6. Past the run's end: the join with what follows.
  JoinFollowing(T);
}

void THtEditorCore::JoinFollowing(TTextElement* T) {
  THtDocument* doc = EditorDocument();
  TElement* scope = TableScope(T);
  TElement* block = NearestBlock(T);
  TElement* e = AfterSubtree(T);
  while (e) {
    if (scope && !ElementInside(e, scope)) return;
    // 1. A footnote goes whole.
    if (HasClass(e, u"footnote") && e->Parent()) {
      DocChanged(e->Parent(), eopOther, true);
      RemoveElement(e);
      Refresh(true);
      return;
    }
    // 2. A line break goes (while changes are tracked it stays, marked).
    if (e->IsLineBreak()) {
      if (TrackDeletedObject(e, true)) return;
      DocChanged(e->Parent(), eopOther, true);
      MoveCaretOutOf(e);
      e->Parent()->DeleteChild(e);
      break;
    }
    // 3. An empty text goes and the walk continues.
    if (TTextElement* t = AsTextElement(e)) {
      if (t->Empty || t->VisibleLength() == 0) {
        DocChanged(t->Parent(), eopOther, true);
        TElement* back = t->PreviousElement();
        t->Parent()->DeleteChild(t);
        e = back ? back->NextElement() : nullptr;
        continue;
      }
    }
    if (!Is<TTextElement>(e) && !IsInlineDisplay(e)) {
      // 4. A block: tables and lists by their own rules, any other block joins the caret's line.
      const String& tag = e->Tag();
      if (IsTablePart(tag)) return;
      if (tag == u"ul" || tag == u"ol") {
        std::vector<TElement*> items;
        for (Integer i = 0; i < e->Count(); ++i)
          if (TElement* c = AsElement(e->GetNode(i)); c && c->Tag() == u"li") items.push_back(c);
        TElement* own = T->Parent();
        while (own && own->Tag() != tag) own = own->Parent();
        if (items.empty() || (items.size() == 1 && IsEmptyBlock(items[0]))) {
          DocChanged(e->Parent(), eopOther, true);
          e->Parent()->DeleteChild(e);
        } else if (IsEmptyBlock(items[0])) {
          DocChanged(e, eopOther, true);
          e->DeleteChild(items[0]);
        } else if (own && own->Parent()) {
          // The lists merge: the snapshot covers both of them.
          TElement* top = own->Parent();
          while (top && !ElementInside(e, top)) top = top->Parent();
          DocChanged(top, eopOther, true);
          for (TElement* item : items) own->Add(item);
          e->Parent()->DeleteChild(e);
        } else {
          return;
        }
        SetModified(true);
        Refresh(true);
        return;
      }
      // While changes are tracked a table the join would take away stays, marked deleted (inside an insertion it
      // goes; one already deleted stays as it is).
      if (fTrackChanges && tag == u"table" && !IsInAdded(e)) {
        if (!IsInDeleted(e)) {
          DocChanged(e->Parent(), eopOther, true);
          if (!MarkDeleted(e)) {
            History->DeleteLastState();
            return;
          }
          SetModified(true);
          Refresh(true);
        }
        return;
      }
      DocChanged(e->Parent(), eopOther, true);
      TElement* W = T;
      while (W->Parent() && IsFormattingWrapper(W->Parent()->Tag()) && W->Parent()->Count() == 1) W = W->Parent();
      // A block that opens with another block (a quote holding paragraphs) gives the first line of its innermost
      // first block: moving the whole of it would put a block inside the caret's paragraph, which no saved HTML
      // can hold. The containers it leaves empty go.
      TElement* outer = e;
      for (;;) {
        TElement* first = nullptr;
        for (Integer i = 0; i < e->Count(); ++i) {
          TElement* c = AsElement(e->GetNode(i));
          if (!c || (Is<TTextElement>(c) && IsBlankText(AsTextElement(c)))) continue;
          first = c;
          break;
        }
        if (!first || Is<TTextElement>(first) || DisplayOf(first) != dsBlock) break;
        e = first;
      }
      TElement* emptied = e->Parent();
      JoinBlocks(e, W->Parent(), W, true);
      if (e != outer)
        while (emptied && IsEmptyBlock(emptied)) {
          TElement* up = emptied == outer ? nullptr : emptied->Parent();
          emptied->Parent()->DeleteChild(emptied);
          emptied = up;
        }
      break;
    }
    // 5. An empty inline element goes and the walk continues.
    // (A marker of a tracked deletion stays, and so does a picture inside a wrapper.)
    if (!Is<TTextElement>(e) && IsEmptyInline(e) && e->Tag() != u"img" && !e->HasClass(u"_deleted") &&
        !HoldsTag(e, u"img")) {
      DocChanged(e->Parent(), eopOther, true);
      TElement* back = e->PreviousElement();
      MoveCaretOutOf(e);
      e->Parent()->DeleteChild(e);
      e = back ? back->NextElement() : nullptr;
      continue;
    }
    // 7. The next caret stop: its first character when it is in the same block, else its block's inline content
    // pulled into the caret's block.
    TElement* N = T->NextLineElement();
    if (!N) return;
    if (ElementInside(N, block)) {
      DeleteChar(N, AsTextElement(N) && !N->IsLineBreak() ? AsTextElement(N)->FirstChar() : 1);
      return;
    }
    TElement* from = NearestBlock(N);
    DocChanged(block && block->Parent() ? block->Parent() : doc->Body(), eopOther, true);
    TElement* start = N;
    if (N->Parent() && IsInlineDisplay(N->Parent()) && !ElementInside(T, N->Parent())) start = N->Parent();
    TElement* top = T;
    while (top->Parent() && top->Parent() != block) top = top->Parent();
    TElement* source = start->Parent();
    for (TElement* s = start; s && (Is<TTextElement>(s) || IsInlineDisplay(s));) {
      TElement* next = s->Next();
      top = block->InsertAfter(top, s);
      s = next;
    }
    if (source && source != block && IsEmptyBlock(source) && source == from) DeleteElement(source, false, true);
    SetModified(true);
    Refresh(true);
    return;
  }
  SetModified(true);
  Refresh(true);
}

Boolean THtEditorCore::TrackDeletedObject(TElement* E, Boolean Forward) {
  if (!fTrackChanges || !E || !E->Parent() || IsInAdded(E)) return false;
  // Already marked (the caret stood on it), nothing more is marked; else no span may hold it here, and it stays as
  // it is rather than going for real.
  Boolean marked = false;
  if (!IsInDeleted(E)) {
    DocChanged(E->Parent(), eopOther, true);
    marked = MarkDeleted(E) != nullptr;
    if (!marked) {
      History->DeleteLastState();
      return true;
    }
  }
  // The caret on the side the key moves to, in the next (or previous) caret stop of the same line where there is
  // one, so that the next key goes on from there.
  if (Forward || fCurrent == E || !fCurrent) {
    TElement* side = Forward ? E->NextLineElement() : E->PreviousLineElement();
    if (side && NearestBlock(side) == NearestBlock(E) && !IsInDeleted(side)) {
      if (Forward)
        CarettoStartof(side);
      else
        CarettoEndof(side);
    } else {
      (void)CarettoElement(E, Forward ? 1 : 0, true, false);
    }
  }
  if (!marked) return true;
  SetModified(true);
  Refresh(true);
  DoAfterChange();
  EditorRepaint();
  return true;
}

// ---- Backspace --------------------------------------------------------------------------------------------------------

void THtEditorCore::TrackDeletedChars(TTextElement* T, size_t At, size_t Width, Boolean Forward) {
  const String s = T->Text;
  const String gone = s.substr(At, Width), left = s.substr(0, At), right = s.substr(At + Width);
  TElement* block = NearestBlock(T);
  // A deletion's text next to T in the same block takes the characters, so that they keep their order.
  auto deletedNeighbour = [&](TElement* E) -> TTextElement* {
    if (!E || E->IsLineBreak() || !Is<TTextElement>(E) || !IsInDeleted(E) || NearestBlock(E) != block) return nullptr;
    return static_cast<TTextElement*>(E);
  };
  DocChanged(block && block->Parent() ? block : T->Parent(), eopBackspace, true);
  TTextElement* caretRun = T;
  String rest;
  TElement* touched = nullptr;
  if (right.empty()) {
    if (TTextElement* n = deletedNeighbour(T->NextLineElement())) {
      n->SetAndPrepareContent(gone + n->Text);
      touched = n;
    } else {
      touched = AddTextElement(nullptr, T, gone);
      (void)MarkDeleted(touched);
    }
    rest = left;
  } else if (left.empty()) {
    if (TTextElement* p = deletedNeighbour(T->PreviousLineElement())) {
      p->SetAndPrepareContent(p->Text + gone);
      touched = p;
    } else {
      touched = AddTextElement(T, nullptr, gone);
      (void)MarkDeleted(touched);
    }
    rest = right;
  } else {
    // Inside the run: the run split around the character, which goes into a marker between the halves.
    TTextElement* R = AddTextElement(nullptr, T, right);
    touched = AddTextElement(nullptr, T, gone);
    (void)MarkDeleted(touched);
    rest = left;
    if (Forward) caretRun = R;
  }
  Integer caretPos = caretRun == T ? static_cast<Integer>(At) + 1 : 1;
  // Delete on a run's last character: the marked character lies after the caret, which moves past the deletion
  // (as Backspace leaves it before), so that the next Delete goes on with what follows instead of stopping at the
  // text it may not edit.
  if (Forward && right.empty()) {
    TElement* next = touched->NextLineElement();
    const Boolean toNext = next && NearestBlock(next) == NearestBlock(touched) && !IsInDeleted(next);
    if (toNext) {
      CarettoStartof(next);
    } else {
      fCurrent = touched;
      Caret.CurrentChar = static_cast<Integer>(AsTextElement(touched)->Text.size()) + 1;
    }
    if (rest.empty())
      T->Parent()->DeleteChild(T);
    else
      T->SetAndPrepareContent(rest);
    SetModified(true);
    Refresh(true);
    if (!toNext) {
      // The deletion's end as laid out.
      CarettoEndof(touched);
      UpdateCaret();
    }
    DoAfterChange();
    EditorRepaint();
    return;
  }
  if (rest.empty()) {
    // Nothing of the run is left: the caret stands at the deletion's first character, where typing goes in front.
    T->Parent()->DeleteChild(T);
    caretRun = AsTextElement(touched->IsLineElement() ? touched : touched->NextLineElement());
    caretPos = 1;
  } else {
    T->SetAndPrepareContent(rest);
  }
  fCurrent = caretRun;
  Caret.CurrentChar = caretRun ? std::max<Integer>(caretPos, caretRun->FirstChar()) : 0;
  SetModified(true);
  Refresh(true);
  DoAfterChange();
  EditorRepaint();
}

void THtEditorCore::DeletePreviousChar() {
  THtDocument* doc = EditorDocument();
  if (!doc || !fCurrent) return;
  TTextElement* T = CurrentIsText() && !fCurrent->IsLineBreak() ? CurrentText() : nullptr;
  // 1. Inside a run.
  if (T && T->FirstChar() != 0 && Caret.CurrentChar > T->FirstChar()) {
    if (!CanEditElement(T) || HasAncestorTag(T, u"xtemplate")) return;
    if (Caret.CurrentChar == 2 && T->Text == kPlaceholder) {
      (void)CarettoElement(T, 1, true, false);
      return;
    }
    String s = T->Text;
    size_t at = static_cast<size_t>(Caret.CurrentChar - 2);
    if (at >= s.size()) at = s.size() - 1;
    size_t width = 1;
    // A whole pair (surrogates, CR LF) goes together; a lone half alone.
    if (at >= 1 && CharWidthAt(s, at - 1) == 2) {
      --at;
      width = 2;
    }
    if (fTrackChanges && !IsInAdded(T)) {
      TrackDeletedChars(T, at, width, false);
      return;
    }
    String rest = s;
    rest.erase(at, width);
    TElement* block = NearestBlock(T);
    Boolean visible = false;
    for (Char c : rest)
      if (c > u' ') visible = true;
    const Boolean lastInDocument = !T->NextLineElement();
    // The snapshot covers the run's parent, or everything an emptied run takes with it.
    if (visible || !block)
      DocChanged(T->Parent(), eopBackspace, true);
    else if (lastInDocument)
      DocChanged(SingleWrappersParent(T), eopBackspace, true);  // the placeholder leaves its wrappers
    else
      DocChanged(block->Parent() ? block->Parent() : block, eopBackspace, true);
    if (rest.empty() && lastInDocument) {
      rest = kPlaceholder;
      T->SetAndPrepareContent(rest);
      UnwrapSingleWrappers(T);
    } else {
      T->SetAndPrepareContent(rest);
    }
    if (block && IsEmptyBlock(block) && T->Text != kPlaceholder) T->SetAndPrepareContent(kPlaceholder);
    Caret.CurrentChar = std::max<Integer>(1, static_cast<Integer>(at) + 1);
    SetModified(true);
    if (visible) {
      RelayoutElement(T);
      EditorRepaint();
      return;
    }
    if (T->Text == kPlaceholder) {
      Refresh(true);
      return;
    }
    // The run shows nothing any more: the caret goes to the nearest place in the block, the run goes.
    TElement* prev = T->PreviousLineElement();
    TElement* next = T->NextLineElement();
    if (prev && block && ElementInside(prev, block) && !prev->IsLineBreak())
      CarettoEndof(prev);
    else if (next && block && ElementInside(next, block))
      CarettoStartof(next);
    else if (prev)
      CarettoEndof(prev);
    DeleteElement(T, false, false);
    return;
  }
  // 2. At a run's start: what lies before the caret.
  TElement* before = fCurrent->PreviousElement();
  while (before && (ElementInside(fCurrent, before) || (!Is<TTextElement>(before) && IsInlineDisplay(before) &&
                                                       before->Tag() != u"img" && before->Tag() != u"hr")))
    before = before->PreviousElement();
  TElement* item = fCurrent->Parent();
  while (item && item->Tag() != u"li") item = item->Parent();
  if (item && item->Parent() && FirstTaggedChild(item->Parent()) == item && fCurrent == item->NextLineElement()) {
    // The first item of its list: its content goes before the list (the only item takes the list with it).
    TElement* list = item->Parent();
    if (!list->Parent()) return;
    DocChanged(list->Parent(), eopOther, true);
    TElement* P = list->Parent()->InsertBefore(list, doc->CreateElement(fDefaultParaTag).release());
    P->SetTag(fDefaultParaTag);
    TElement* keep = fCurrent;
    while (item->Count() > 0) P->Add(AsElement(item->GetNode(0)));
    list->DeleteChild(item);
    if (!FirstTaggedChild(list)) list->Parent()->DeleteChild(list);
    SetModified(true);
    Refresh(true);
    CarettoStartof(keep);
    UpdateCaret();
    return;
  }
  // Nothing before the caret: the document's start.
  if (!before) return;
  TElement* cell = ParentCell(fCurrent);
  if (cell && !ElementInside(before, cell)) return;
  if (before->Tag() == u"hr") {
    if (!TrackDeletedObject(before, false)) DeleteElement(before, true, false);
    return;
  }
  // 3. One place back, then a forward delete from there.
  TElement* was = fCurrent;
  const Integer wasChar = Caret.CurrentChar;
  if (CaretPrevious(true) && (fCurrent != was || Caret.CurrentChar != wasChar)) {
    if (TTextElement* t = AsTextElement(fCurrent); t && !t->IsLineBreak() && t->Text == kPlaceholder &&
                                                   Caret.CurrentChar == 2) {
      t->SetAndPrepareContent(u"");
      Caret.CurrentChar = 1;
    }
    // While changes are tracked an object stays, marked, with the caret in front of it.
    if ((fCurrent->IsLineBreak() || !Is<TTextElement>(fCurrent)) && TrackDeletedObject(fCurrent, false)) return;
    DeleteChar(fCurrent, Caret.CurrentChar);
    return;
  }
  // The document's start: a paragraph before the caret that holds no caret stop goes (the snapshot of its parent
  // first, so that one undo brings it back).
  fCurrent = was;
  Caret.CurrentChar = wasChar;
  for (TElement* p = was->PreviousElement(); p; p = p->PreviousElement())
    if ((p->Tag() == u"p" || p->Tag() == fDefaultParaTag) && !ElementInside(was, p) && p->Parent()) {
      if (cell && !ElementInside(p, cell)) return;
      DeleteElement(p, true, false);
      return;
    }
}

// ---- Deleting the selection -------------------------------------------------------------------------------------------

void THtEditorCore::DeletePreviousWord() {
  if (!CurrentIsText() || fCurrent->IsLineBreak()) return;
  TDocSelection* sel = Selection();
  if (!sel) return;
  TElement* endElement = fCurrent;
  const Integer endPos = Caret.CurrentChar;
  {
    TCaretUpdatesSuspended suspended(*this);
    CaretPreviousWord();
    if (!CurrentIsText() || fCurrent->IsLineBreak() || (fCurrent == endElement && Caret.CurrentChar >= endPos)) return;
    sel->SetStartElement(fCurrent);
    sel->StartPos = Caret.CurrentChar;
    sel->SetEndElement(endElement);
    sel->EndPos = endPos;
  }
  DeleteSelection(true, true, true);
}

// Characters From..To-1 (1-based, held to the text) taken out of T.
static void EraseChars(TTextElement* T, Integer From, Integer To) {
  String s = T->Text;
  const size_t a = std::min(static_cast<size_t>(std::max<Integer>(From, 1) - 1), s.size());
  const size_t b = std::min(static_cast<size_t>(std::max<Integer>(To, 1) - 1), s.size());
  if (a < b) s.erase(a, b - a);
  T->SetAndPrepareContent(s);
}

std::vector<TElement*> THtEditorCore::SelectedEditableCells() {
  std::vector<TElement*> cells;
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty() || !sel->CellMode) return cells;
  // The cells of a block selection need not lie between its two ends in document order: every cell of the tables
  // that hold the ends is asked.
  TElement* first = sel->RealStartElement();
  TElement* last = sel->RealEndElement();
  if (TElement* t = TDocSelection::TableOf(TDocSelection::CellOf(first))) first = t;
  if (TElement* t = TDocSelection::TableOf(TDocSelection::CellOf(last))) last = t;
  if (ElementInside(first, last)) first = last;
  const TElement* stop = AfterSubtree(last);
  for (TElement* e = first; e && e != stop; e = e->NextElement())
    if (OneOf(e->Tag(), {u"td", u"th"}) && sel->InSelection(e) && sel->IsTopSelectedCell(e) && CanEditElement(e) &&
        !(fCurrent && ElementInside(fCurrent, e)))
      cells.push_back(e);
  return cells;
}

void THtEditorCore::SetSelectedCellsHTML(const String& HTML) {
  const std::vector<TElement*> cells = SelectedEditableCells();
  for (TElement* c : cells) c->SetInnerHTML(HTML);
  if (!cells.empty()) SetModified(true);
}

void THtEditorCore::DeleteSelection(Boolean DeleteEmptyElements, Boolean AddtoHistory, Boolean DoRefresh) {
  try {
    THtDocument* doc = EditorDocument();
    TDocSelection* sel = Selection();
    if (!doc || !sel || sel->Empty() || !doc->Body()) return;
    if (sel->Inverted()) sel->Invert();
    TElement* body = doc->Body();
    auto finish = [&]() {
      sel->Clear();
      SetModified(true);
      if (DoRefresh) {
        // A document left without a caret stop gets an empty paragraph; that is read on the new layout (text just
        // wrapped in a marker has no runs before it), else a paragraph the step's snapshot does not cover would be
        // added to a document that has caret stops.
        if (!fCurrent) RelayoutDocument();
        if (!fCurrent && !body->NextLineElement()) (void)AppendDefaultPara();
        Refresh(true);
        if (!fCurrent) CaretStart();
        StoreCaretUserX();
      } else {
        RelayoutDocument();
      }
    };
    // 2. The whole document: one empty default paragraph is left.
    if (sel->AllSelected()) {
      if (AddtoHistory) DocChanged(body, eopOther, true);
      fCurrent = nullptr;
      ShiftElement = nullptr;
      sel->Clear();
      if (fTrackChanges) {
        // Everything stays, in one deletion marker (but what was only inserted).
        RemoveInsertionsIn(body);
        if (body->NextLineElement())
          (void)WrapBodyInMarker(u"_deleted");
        else
          body->SetInnerHTML(u"<" + fDefaultParaTag + u">&nbsp;</" + fDefaultParaTag + u">");
      } else {
        body->SetInnerHTML(u"<" + fDefaultParaTag + u">&nbsp;</" + fDefaultParaTag + u">");
      }
      SetModified(true);
      Refresh(true);
      CaretStart();
      return;
    }
    // The ends on caret stops first: a selection that runs from a nested table's cell to text of the cell around it
    // becomes a selection of that cell.
    sel->ShrinktoText();
    if (sel->Empty()) return;
    // 4. Cell mode: the selected cells are emptied, or a table selected whole goes.
    if (sel->CellMode && sel->StartElement() && OneOf(sel->StartElement()->Tag(), {u"td", u"th"})) {
      TElement* S = sel->StartElement();
      TElement* table = TDocSelection::TableOf(S);
      ShiftElement = nullptr;
      // (Tracked over several tables, a start table selected whole is marked with the rest below: what follows it
      // in the cell around it is selected too.)
      if (!table || !table->Parent() || !sel->FullSelected(table) || (fTrackChanges && !sel->SingleTable)) {
        TElement* const was = fCurrent;
        fCurrent = nullptr;
        const std::vector<TElement*> cells = SelectedEditableCells();
        // Tracked, over several tables: what lies between the cells (text after a nested table in the cell around
        // it) is selected too and is marked with them.
        std::vector<TElement*> holders;
        const std::vector<TElement*> rest =
            fTrackChanges ? CellSelectionRest(cells, holders) : std::vector<TElement*>();
        fCurrent = was;
        if (AddtoHistory) {
          // The snapshot holds every cell that changes: the cells between the ends need not all lie in the start's
          // table (an end in a cell of another one), and every parent a marker goes into.
          TElement* root = table ? table : S->Parent();
          for (TElement* c : cells) root = root ? CommonAncestor(root, c) : c;
          for (TElement* e : rest) root = root ? CommonAncestor(root, e->Parent()) : e->Parent();
          DocChanged(root ? root : body, eopOther, true);
        }
        fCurrent = nullptr;
        if (fTrackChanges) {
          // Tracked: each cell keeps its content, marked deleted (what an insertion holds goes for real); a cell
          // that holds another selected cell is marked around it, and content already deleted stays as it is.
          for (TElement* c : cells) {
            if (std::find(holders.begin(), holders.end(), c) != holders.end()) continue;
            if (IsInAdded(c)) {
              c->SetInnerHTML(u"&nbsp;");
              continue;
            }
            RemoveInsertionsIn(c);
            (void)MarkDeleted(c);
          }
          for (TElement* e : rest) (void)MarkOrRemoveDeleted(e);
          SetModified(true);
        } else {
          SetSelectedCellsHTML(u"&nbsp;");
        }
        sel->Clear();
        SetModified(true);
        Refresh(true);
        CarettoStartof(S);
        UpdateCaret();
        return;
      }
      // The selection may go on past the table: its start moves behind the table, and the rest is deleted after it
      // (one snapshot of the body covers both).
      TElement* next = AfterSubtree(table);
      const Boolean goesOn = next && sel->InSelection(next);
      if (AddtoHistory) DocChanged(goesOn ? body : table->Parent(), eopOther, true);
      if (goesOn) {
        sel->SetStartElement(next);
        sel->StartPos = 0;
      } else {
        sel->Clear();
      }
      if (fTrackChanges && !IsInAdded(table) && MarkDeleted(table)) {
        // Tracked: the table stays, marked deleted.
      } else {
        RemoveElement(table);
      }
      if (sel->Empty()) {
        finish();
        return;
      }
      AddtoHistory = false;
    }
    // 3. The selection as text.
    sel->ShrinktoText();
    if (sel->Empty()) return;
    ShiftElement = nullptr;
    TElement* S = sel->StartElement();
    TElement* T = sel->EndElement();
    const Integer startPos = sel->StartPos;
    const Integer endPos = sel->EndPos;
    if (!S || !T) return;
    // The snapshot of what holds both ends, above a list (whose items may go) and above inline wrappers.
    auto snapshotOf = [body](TElement* top) {
      while (top && top != body && top->Parent() &&
             (Is<TTextElement>(top) || IsInlineDisplay(top) ||
              OneOf(top->Tag(), {u"li", u"ul", u"ol", u"dl", u"dt", u"dd"})))
        top = top->Parent();
      return top ? top : body;
    };
    TElement* top = sel->TopElement();
    TTextElement* ST = S->IsLineBreak() ? nullptr : AsTextElement(S);
    TTextElement* TT = T->IsLineBreak() ? nullptr : AsTextElement(T);
    // While changes are tracked the selection stays, marked deleted; only a selection inside one insertion's text
    // goes as usual.
    if (fTrackChanges && !(S == T && ST && IsInAdded(ST))) {
      if (S == T && ST && (!CanEditElement(ST) || HasAncestorTag(ST, u"xtemplate"))) return;
      if (AddtoHistory) {
        TElement* snap = top && top != body && top->Parent() ? top->Parent() : top;
        // A start run selected whole is marked as its largest ancestor selected whole, which may lie above the
        // selection's top: the snapshot holds that ancestor's parent too.
        if (ST && sel->FullSelected(ST)) {
          TElement* A = ST;
          while (A->Parent() && A->Parent() != body && A->Parent()->Parent() && !IsTablePart(A->Parent()->Tag()) &&
                 sel->FullSelected(A->Parent()))
            A = A->Parent();
          if (A->Parent() && snap) snap = CommonAncestor(snap, A->Parent());
        }
        DocChanged(snapshotOf(snap), eopOther, true);
      }
      MarkSelectionDeleted(S, T, startPos, endPos);
      finish();
      return;
    }
    if (S == T && ST) {
      // 5. Inside one text run: the selected characters go; an emptied run keeps the placeholder.
      if (!CanEditElement(ST) || HasAncestorTag(ST, u"xtemplate")) return;
      if (AddtoHistory) DocChanged(snapshotOf(top), eopOther, true);
      EraseChars(ST, startPos, endPos);
      fCurrent = ST;
      Caret.CurrentChar = std::max<Integer>(startPos, 1);
      if (ST->Text.empty()) {
        // The only caret stop of the document, or of a block left without text, keeps the placeholder.
        TElement* block = NearestBlock(ST);
        if ((!ST->PreviousLineElement() && !ST->NextLineElement()) || (block && Trim(block->InnerText()).empty()))
          ST->SetAndPrepareContent(kPlaceholder);
      }
      if (ST->Text.empty() && DeleteEmptyElements) {
        // The emptied run goes, and its wrapper or list item with it when nothing else is left there.
        TElement* parent = ST->Parent();
        Caret.CurrentChar = 1;
        DeleteTextElement(ST);
        if (parent && parent->Parent() && parent != body) {
          if (parent->Tag() == u"li" && IsEmptyBlock(parent)) {
            sel->Clear();
            RemoveElement(parent);
          } else if ((IsInlineDisplay(parent) || parent->Tag() == u"a") && IsEmptyInline(parent)) {
            sel->Clear();
            DeleteElement(parent, false, false);
          }
        }
        finish();
        return;
      }
      // The run stays: an emptied one holds the placeholder, without the formatting wrappers that held only it.
      if (ST->Text.empty()) ST->SetAndPrepareContent(kPlaceholder);
      const Boolean unwrap = ST->Text == kPlaceholder && ST->Parent() && IsFormattingWrapper(ST->Parent()->Tag()) &&
                             ST->Parent()->Count() == 1;
      if (ST->Text == kPlaceholder) {
        UnwrapSingleWrappers(ST);
        Caret.CurrentChar = 1;
      }
      if (unwrap || !DoRefresh) {
        finish();
        return;
      }
      sel->Clear();
      SetModified(true);
      RelayoutElement(fCurrent);
      StoreCaretUserX();
      return;
    }
    // 6. Several elements. What goes is planned first, so that one snapshot can hold all of it.
    TElement* SB = NearestBlock(S);
    TElement* TB = NearestBlock(T);
    // 6.1 A start run selected whole widens to its largest ancestor selected whole (not the body, not a table part).
    TElement* A = nullptr;
    if (ST && sel->FullSelected(ST)) {
      A = ST;
      while (A->Parent() && A->Parent() != body && A->Parent()->Parent() && !IsTablePart(A->Parent()->Tag()) &&
             sel->FullSelected(A->Parent()))
        A = A->Parent();
    }
    TElement* from = A ? A : S;
    if (ElementInside(T, from)) T = TT = nullptr;  // the end goes with the start's ancestor
    // 6.5 An end selected whole (or a picture or line break at the end) widens to its largest ancestor below the
    // body that holds only it.
    TElement* TW = nullptr;
    if (T && !OneOf(T->Tag(), {u"td", u"th"}) &&
        (sel->FullSelected(T) || T->Tag() == u"img" || T->IsLineBreak())) {
      TW = T;
      while (TW->Parent() && TW->Parent() != body && TW->Parent()->Parent() && TW->Parent()->Count() == 1 &&
             !OneOf(TW->Parent()->Tag(), {u"td", u"th", u"tr"}) && !ElementInside(from, TW->Parent()))
        TW = TW->Parent();
    }
    // 6.4 Everything strictly between: ancestors of the end and table parts are stepped into.
    std::vector<TElement*> between;
    if (T)
      for (TElement* e = AfterSubtree(from); e && e != T;) {
        if (ElementInside(T, e) || IsTablePart(e->Tag())) {
          e = e->NextElement();
          continue;
        }
        between.push_back(e);
        e = AfterSubtree(e);
      }
    // The join of the two end blocks: both kept, apart, plain blocks in the same cell (or none).
    const auto joinable = [&](TElement* B) {
      return B && B != body && B->Parent() && (DisplayOf(B) == dsBlock || DisplayOf(B) == dsListItem) &&
             !IsTablePart(B->Tag());
    };
    Boolean join = T && joinable(SB) && joinable(TB) && SB != TB && !ElementInside(SB, TB) &&
                   !ElementInside(TB, SB) && !ElementInside(SB, from) && ParentCell(SB) == ParentCell(TB) &&
                   !(TW && ElementInside(TB, TW));
    if (AddtoHistory) {
      TElement* hold = top;
      if (A) hold = CommonAncestor(hold, A->Parent());
      if (TW) hold = CommonAncestor(hold, TW->Parent());
      if (join && TB->Parent()) hold = CommonAncestor(hold, TB->Parent()->Parent() ? TB->Parent()->Parent() : body);
      DocChanged(snapshotOf(hold ? hold : body), eopOther, true);
    }
    fCurrent = nullptr;
    TElement* topCell = OneOf(top->Tag(), {u"td", u"th"}) ? top : ParentCell(top);
    // The pointers below are dropped as soon as what they point to may have gone.
    if (A && SB && ElementInside(SB, A)) SB = nullptr;
    if (A && TB && ElementInside(TB, A)) TB = nullptr;  // an end inside the start's ancestor goes with it
    if (A == ST && ST) {
      // The start run alone: an item that holds only it goes whole.
      TElement* item = ST->Parent();
      while (item && item->Tag() != u"li" && IsInlineDisplay(item)) item = item->Parent();
      if (item && item->Tag() == u"li" && Trim(item->InnerText()) == Trim(ST->Text)) {
        if (T && ElementInside(T, item)) T = TT = nullptr;
        if (TW && ElementInside(TW, item)) TW = nullptr;
        if (TB && ElementInside(TB, item)) TB = nullptr;
        SB = nullptr;
        RemoveElement(item);
      } else {
        DeleteTextElement(ST);
      }
      ST = nullptr;
      fCurrent = nullptr;
    } else if (A) {
      TElement* prev = CaretStopBefore(A);
      TElement* parent = A->Parent();
      const Boolean prevInBlock = prev && SB && ElementInside(prev, SB) && !ElementInside(prev, A);
      MoveCaretOutOf(A);
      parent->DeleteChild(A);
      ST = nullptr;
      if (parent->Tag() == u"li" && IsEmptyBlock(parent)) {
        if (SB && ElementInside(SB, parent)) SB = nullptr;
        RemoveElement(parent);
      }
      fCurrent = nullptr;
      if (prevInBlock && SB) CarettoEndof(prev);
    } else if (ST) {
      // 6.2 The tail of a partly selected start run.
      EraseChars(ST, startPos, static_cast<Integer>(ST->Text.size()) + 1);
      if (!ST->Text.empty()) {
        fCurrent = ST;
        Caret.CurrentChar = static_cast<Integer>(ST->Text.size()) + 1;
      }
    }
    for (TElement* e : between) {
      if (!e->Parent() || !ElementInside(e, body)) continue;
      TElement* cell = e->Parent();
      if (Is<TTextElement>(e) && OneOf(cell->Tag(), {u"td", u"th"}) && cell->Count() == 1) {
        static_cast<TTextElement*>(e)->SetAndPrepareContent(kPlaceholder);
        continue;
      }
      MoveCaretOutOf(e);
      e->Parent()->DeleteChild(e);
    }
    // 6.3 The head of a partly selected end run.
    if (TT && !TW) {
      EraseChars(TT, 1, endPos);
      if (TT->Text.empty() && TB && !IsEmptyBlock(TB)) {
        TT->Parent()->DeleteChild(TT);  // the rest of the block keeps the line
        TT = nullptr;
      } else if (TT->Text.empty()) {
        TT->SetAndPrepareContent(kPlaceholder);
      }
      if (!fCurrent && TT) {
        fCurrent = TT;
        Caret.CurrentChar = std::max<Integer>(TT->FirstChar(), 1);
      }
    }
    if (TW && ElementInside(TW, body)) {
      if (TB && ElementInside(TB, TW)) TB = nullptr;
      if (TT && ElementInside(TT, TW)) TT = nullptr;
      MoveCaretOutOf(TW);
      // The element left holding nothing (a list that goes with its only item: the list's parent) goes too.
      TElement* up = TW->Parent();
      if (IsBlockLike(TW) && OneOf(up->Tag(), {u"ul", u"ol", u"dl"})) up = up->Parent();
      if (IsBlockLike(TW))
        RemoveElement(TW);
      else
        TW->Parent()->DeleteChild(TW);
      while (up && up != body && up->Parent() && !IsTablePart(up->Tag()) && up->Count() == 0) {
        TElement* next = up->Parent();
        if (up == SB) SB = nullptr;
        if (up == TB) TB = nullptr;
        next->DeleteChild(up);
        up = next;
      }
    }
    // The two end blocks become one: the end block's content follows the start block's.
    if (join && SB && TB) {
      TElement* list = TB->Parent();
      if (IsEmptyBlock(TB)) {
        if (fCurrent && ElementInside(fCurrent, TB)) fCurrent = nullptr;
        list->DeleteChild(TB);
      } else {
        // A blank end run may be dropped by the join: only the caret (which the document keeps up to date) is
        // trusted afterwards.
        JoinBlocks(TB, SB, AsElement(SB->LastChild()), false);
        TT = nullptr;
        if (!fCurrent) {
          if (ST)
            CarettoEndof(ST);
          else
            CarettoStartof(SB);
        }
      }
      TB = nullptr;
      // A list left without items goes too.
      while (list && list != body && list->Parent() && !IsTablePart(list->Tag()) && list->Count() == 0) {
        TElement* up = list->Parent();
        up->DeleteChild(list);
        list = up;
      }
    }
    // Each end block left empty keeps a caret stop.
    for (TElement* B : {SB, TB})
      if (B && B != body && B->Parent() && IsEmptyBlock(B)) {
        bool hasStop = false;
        for (TElement* e = B->NextElement(); e && ElementInside(e, B); e = e->NextElement())
          if (AsTextElement(e)) hasStop = true;
        if (!hasStop) {
          TTextElement* t = static_cast<TTextElement*>(B->Add(doc->CreateTextNode(u"").release()));
          t->SetAndPrepareContent(kPlaceholder);
          if (!fCurrent) {
            fCurrent = t;
            Caret.CurrentChar = 1;
          }
        }
      }
    // 7. An emptied cell keeps a caret stop.
    if (topCell && ElementInside(topCell, body) && IsEmptyBlock(topCell)) {
      TTextElement* t = static_cast<TTextElement*>(topCell->InsertAfter(nullptr, doc->CreateTextNode(u"").release()));
      t->SetAndPrepareContent(kPlaceholder);
      fCurrent = t;
      Caret.CurrentChar = 1;
    }
    if (!fCurrent && TT) {
      fCurrent = TT;
      Caret.CurrentChar = std::max<Integer>(TT->FirstChar(), 1);
    }
    if (!fCurrent && ST && !ST->Text.empty()) {
      fCurrent = ST;
      Caret.CurrentChar = static_cast<Integer>(ST->Text.size()) + 1;
    }
    finish();
  } catch (const Exception& e) {
    throw EHtmlEditorException(u"DeleteSelection: " + e.Message());
  }
}

}  // namespace ht
