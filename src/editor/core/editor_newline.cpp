// New blocks and line breaks at the caret: splitting a text run and a block, the Enter key's paragraph split (new
// paragraphs, list items, definition terms, an empty last item leaving its list), new list items, and line breaks
// in text, in cells, in front of a table and in preformatted text. Every command leaves a no-break space in each
// block it empties, so that the caret keeps a place to stand, and records its undo snapshot before its first change.
#include <map>
#include <vector>

#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"

namespace ht {

using namespace editor_tree;

String LeadingBlanks(const String& S) {
  size_t n = 0;
  while (n + 1 < S.size() && (S[n] == u' ' || S[n] == kNbsp)) ++n;
  return S.substr(0, n);
}

TTextElement* THtEditorCore::AddTextElement(TElement* EBefore, TElement* EAfter, const String& S) {
  THtDocument* doc = EditorDocument();
  TElement* anchor = EBefore ? EBefore : EAfter;
  if (!doc || !anchor || !anchor->Parent()) return nullptr;
  std::unique_ptr<TElement> made = doc->CreateTextNode(u"");
  TElement* e = EBefore ? EBefore->Parent()->InsertBefore(EBefore, made.release())
                        : EAfter->Parent()->InsertAfter(EAfter, made.release());
  auto* t = static_cast<TTextElement*>(e);
  if (!S.empty()) t->SetAndPrepareContent(S);
  return t;
}

void THtEditorCore::SplitTextElement(TTextElement* T, Integer CharPos, TElement*& Before, TElement*& After) {
  Before = nullptr;
  After = nullptr;
  if (!T) return;
  const Integer first = T->FirstChar();
  if (CharPos <= first) {
    After = T;
    return;
  }
  if (CharPos > static_cast<Integer>(T->Text.size())) {
    Before = T;
    return;
  }
  const String content = T->Text.substr(static_cast<size_t>(first > 0 ? first - 1 : 0));
  const size_t at = static_cast<size_t>(CharPos - (first > 0 ? first : 1));
  String right = content.substr(at);
  if (!right.empty() && right[0] == u' ') right[0] = kNbsp;
  T->SetAndPrepareContent(content.substr(0, at));
  Before = T;
  After = AddTextElement(nullptr, T, right);
  SetModified(true);
}

TElement* THtEditorCore::AddPara() {
  THtDocument* doc = EditorDocument();
  if (!doc || !fCurrent) return nullptr;
  // 1. The caret's top inline element and the block around it.
  TElement* P = fCurrent;
  while (P->Parent() && IsInlineDisplay(P->Parent())) P = P->Parent();
  TElement* Q = P->Parent();
  if (!Q) return nullptr;
  // 2. The tag follows the context.
  const String& qt = Q->Tag();
  String tag = fDefaultParaTag;
  if (qt == u"dt")
    tag = u"dd";
  else if (qt == u"dd")
    tag = u"dt";
  else if (qt == u"li" || qt == u"blockquote")
    tag = qt;
  // 3. Inside a box of its own the block goes after the caret's inline element; else after the block.
  if (!IsOwnBox(Q)) P = Q;
  // 4. An empty last item, term or quotation is left for a paragraph after its container.
  if (tag != fDefaultParaTag && P->Parent() && LastTaggedChild(P->Parent()) == P && IsEmptyBlock(P)) {
    tag = fDefaultParaTag;
    P = P->Parent();
  }
  // 5. The new block, when the tag may go there.
  if (!P->Parent() || !CanAddTag(tag, P->Parent())) return nullptr;
  TElement* made = P->Parent()->InsertAfter(P, doc->CreateElement(tag).release());
  made->SetTag(tag);
  SetModified(true);
  return made;
}

Boolean THtEditorCore::SplitBlockAt(const String& Tag, TElement* E, TElement*& Block, TElement*& NewBlock,
                                    Boolean SplitAfter) {
  NewBlock = nullptr;
  Block = nullptr;
  THtDocument* doc = EditorDocument();
  // 1. The block to split.
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
    if (p->Tag() == Tag) {
      Block = p;
      break;
    }
  if (!Block || !doc) throw EHtmlEditorException(u"Cannot split block - p element not found");
  if (!Block->Parent() || Block == doc->Body()) {
    // 2. A root: the new block goes inside it, after the inline run that holds E.
    TElement* A = E;
    while (A->Parent() != Block) A = A->Parent();
    while (A->Next() && OneOf(A->Next()->Tag(), {u"span", u"font", u"i", u"u", u"b", u"s"})) A = A->Next();
    if (!CanAddTag(fDefaultParaTag, Block)) return false;
    NewBlock = Block->InsertAfter(A, doc->CreateElement(fDefaultParaTag).release());
    NewBlock->SetTag(fDefaultParaTag);
  } else {
    // 3. A sibling block of the same tag after it.
    if (!CanAddTag(Tag, Block->Parent())) return false;
    NewBlock = Block->Parent()->InsertAfter(Block, doc->CreateElement(Tag).release());
    NewBlock->SetTag(Tag);
  }
  // 4. The split block's attributes carried over.
  if (Block->Parent() && Block->Attributes() && Block->Attributes()->Count() > 0)
    NewBlock->ParseAttributesString(Block->Attributes()->AsString());
  // 5. Where the moving starts: at E (after it), climbing while it starts its parent.
  TElement* S = E;
  if (SplitAfter) {
    S = AfterSubtree(E);
    if (S && !ElementInside(S, Block)) S = nullptr;
  }
  while (S && S->Parent() != Block && S->Parent() && S->Parent()->GetNode(0) == S) S = S->Parent();
  // 6. Everything from S to the block's end moves into the new block inside copies of its inline ancestors (one
  // copy per ancestor, so that runs of the same wrapper stay together).
  std::map<TElement*, TElement*> copies;
  while (S && S != NewBlock && ElementInside(S, Block)) {
    TElement* next = AfterSubtree(S);
    if (next == NewBlock) next = nullptr;
    std::vector<TElement*> chain;
    for (TElement* a = S->Parent(); a && a != Block; a = a->Parent()) chain.insert(chain.begin(), a);
    TElement* into = NewBlock;
    for (TElement* a : chain) {
      auto it = copies.find(a);
      if (it == copies.end()) {
        TElement* c = into->Add(doc->CreateElement(a->Tag()).release());
        c->SetTag(a->Tag());
        if (a->Attributes() && a->Attributes()->Count() > 0) c->ParseAttributesString(a->Attributes()->AsString());
        it = copies.emplace(a, c).first;
      }
      into = it->second;
    }
    into->Add(S);
    S = next;
  }
  Refresh(false);
  return true;
}

namespace {

// The declaration that gives a new block the alignment of the typing style; empty for other alignments.
String AlignmentDeclaration(THAlign A) {
  switch (A) {
    case thStart: return u"text-align: start";
    case thEnd: return u"text-align: end;";
    case thRight: return u"text-align: right";
    case thCenter: return u"text-align: center";
    case thJustify: return u"text-align: justify";
    default: return String();
  }
}

}  // namespace

TElement* THtEditorCore::SplitBlockAtCursor(Boolean AddHistory) {
  THtDocument* doc = EditorDocument();
  if (!doc || !fCurrent) return nullptr;
  // 1. The block at the caret and the snapshot of its parent; the typing style kept for the new block.
  TElement* B = NearestBlock(fCurrent);
  if (!B) return nullptr;
  if (AddHistory) DocChanged(B->Parent() ? B->Parent() : B, eopOther, true);
  const Boolean carry = fPreserveStyleOnNewBlock && (B->Tag() == fDefaultParaTag || OneOf(B->Tag(), {u"p", u"li"}));
  THtEditorTextStyle saved;
  saved.Assign(TextStyle);
  const auto restoreStyle = [&]() {
    if (!carry) return;
    TextStyle.Assign(saved);
    DoCaretMoved();
  };
  TElement* point = nullptr;
  Boolean after = false;
  if (!CurrentIsText() || fCurrent->IsLineBreak()) {
    // 3. A line break first in an empty last item: the item leaves its list.
    if (fCurrent->IsLineBreak()) {
      TElement* result = nullptr;
      if (!LeaveEmptyItem(B, AddHistory, result)) return result;
    }
    // 2. On an object: split at it, after it when the caret stands behind it.
    point = fCurrent;
    after = !fCurrent->IsLineBreak() && Caret.CurrentChar >= 2;
  } else {
    TTextElement* T = CurrentText();
    if (IsBlankText(T) && OneOf(B->Tag(), {u"li", u"dt", u"dd", u"blockquote"})) {
      TElement* result = nullptr;
      if (!LeaveEmptyItem(B, AddHistory, result)) {
        // A paragraph took the item's place (the caret in its placeholder): it gets the item's alignment.
        if (!result && carry && CurrentIsText()) {
          const String align = AlignmentDeclaration(saved.fParaAlign);
          if (TElement* P = NearestBlock(fCurrent); P && !align.empty()) {
            P->AddCSS(align, true);
            Refresh(true);
          }
        }
        restoreStyle();
        return result;
      }
    }
    // 4. On text: split the run at the caret.
    TElement *before = nullptr, *afterPart = nullptr;
    SplitTextElement(T, Caret.CurrentChar, before, afterPart);
    if (!afterPart || IsBlankText(AsTextElement(afterPart))) {
      TElement* N = fCurrent->NextLineElement();
      if (N && N == afterPart) N = N->NextLineElement();
      if (!N || !ElementInside(N, B)) {
        // The caret at the block's end: a new block after it.
        fCurrent = before ? before : afterPart;
        // The inline formatting around the caret, innermost first, and the inline style of its block.
        std::vector<TElement*> formats;
        if (fPreserveStyleOnNewBlock)
          for (TElement* a = fCurrent->Parent(); a && a != B && IsInlineDisplay(a); a = a->Parent())
            if (OneOf(a->Tag(), {u"span", u"font", u"b", u"i", u"u", u"s"})) formats.push_back(a);
        TElement* P = AddPara();
        if (!P) return nullptr;
        TElement* holder = P;
        if (fPreserveStyleOnNewBlock) {
          if (TElement* c = static_cast<TElement*>(fCurrent->Container); c && !c->GetAttribute(u"style").empty())
            P->SetAttribute(u"style", c->GetAttribute(u"style"));
          for (auto it = formats.rbegin(); it != formats.rend(); ++it) {
            std::unique_ptr<TElement> copy = doc->CreateElement((*it)->Tag());
            if (!copy) break;
            if ((*it)->Attributes() && (*it)->Attributes()->Count() > 0)
              copy->ParseAttributesString((*it)->Attributes()->AsString());
            holder = holder->Add(copy.release());
          }
        }
        std::unique_ptr<TElement> made = doc->CreateTextNode(u"");
        auto* text = static_cast<TTextElement*>(holder->Add(made.release()));
        text->SetAndPrepareContent(String(1, kNbsp));
        if (B->Tag() == u"li" && IsEmptyBlock(B)) RemoveElement(B);
        if (carry) {
          const String align = AlignmentDeclaration(saved.fParaAlign);
          if (!align.empty()) P->AddCSS(align, true);
        }
        Refresh(true);
        (void)CarettoElement(text, 1, true, false);
        restoreStyle();
        return nullptr;
      }
      point = N;
    } else {
      point = afterPart;
    }
  }
  // 5. The block split at the point; each half keeps a caret stop.
  TElement *first = nullptr, *second = nullptr;
  if (!SplitBlockAt(B->Tag(), point, first, second, after)) return nullptr;
  for (TElement* half : {first, second})
    if (half->Count() == 0 || IsEmptyBlock(half)) {
      std::unique_ptr<TElement> made = doc->CreateTextNode(u"");
      auto* text = static_cast<TTextElement*>(half->InsertAfter(nullptr, made.release()));
      text->SetAndPrepareContent(String(1, kNbsp));
    }
  Refresh(true);
  SetModified(true);
  CarettoStartof(second);
  UpdateCaret();
  restoreStyle();
  return second;
}

Boolean THtEditorCore::LeaveEmptyItem(TElement* B, Boolean AddHistory, TElement*& Result) {
  Result = nullptr;
  TElement* Container = B->Parent();
  THtDocument* doc = EditorDocument();
  if (!OneOf(B->Tag(), {u"li", u"dt", u"dd", u"blockquote"}) || !Container) return true;
  // Only the first thing inside the last item of its container.
  TElement* firstLeaf = B;
  while (firstLeaf->Count() > 0) firstLeaf = AsElement(firstLeaf->GetNode(0));
  if (firstLeaf != fCurrent || LastTaggedChild(Container) != B) return true;
  TElement* outer = Container->Parent();
  if (outer && outer->Tag() == u"li" && outer->Parent()) {
    // A nested list: the item moves out into the outer list, right after the outer item.
    if (AddHistory) {
      History->DeleteLastState();
      DocChanged(outer->Parent(), eopOther, true);
    }
    if (!CanAddTag(B->Tag(), outer->Parent())) return false;
    outer->Parent()->InsertAfter(outer, B);
    // A nested list left without items goes with it (an empty list shows nothing and only traps the caret).
    if (!FirstTaggedChild(Container)) outer->DeleteChild(Container);
    SetModified(true);
    Refresh(true);
    CarettoStartof(B);
    UpdateCaret();
    Result = B;
    return false;
  }
  // A top-level list: a paragraph after the list takes the item's place (the snapshot covers the list's parent).
  if (AddHistory && Container->Parent()) {
    History->DeleteLastState();
    DocChanged(Container->Parent(), eopOther, true);
  }
  fCurrent = B;
  TElement* P = AddPara();
  if (!P) return false;
  std::unique_ptr<TElement> made = doc->CreateTextNode(u"");
  auto* text = static_cast<TTextElement*>(P->Add(made.release()));
  text->SetAndPrepareContent(String(1, kNbsp));
  fCurrent = text;
  RemoveElement(B);
  Refresh(true);
  (void)CarettoElement(text, 1, true, false);
  return false;
}

TElement* THtEditorCore::SplitListItem() {
  THtDocument* doc = EditorDocument();
  if (!doc || !fCurrent) return nullptr;
  // 1. The item at the caret.
  TElement* L = fCurrent->Parent();
  while (L && L->Tag() != u"li") L = L->Parent();
  if (!L || !L->Parent()) return nullptr;
  // 2. A line break first in the last item: a line break after the list instead.
  TElement* firstLeaf = L;
  while (firstLeaf->Count() > 0) firstLeaf = AsElement(firstLeaf->GetNode(0));
  if (fCurrent->IsLineBreak() && firstLeaf == fCurrent && LastTaggedChild(L->Parent()) == L) {
    TElement* list = L->Parent();
    TElement* br = nullptr;
    if (list->Parent()) {
      br = list->Parent()->InsertAfter(list, doc->CreateTextNode(u"\n").release());
      br->SetTag(u"br");
    }
    RemoveElement(L);
    Refresh(true);
    if (br) (void)CarettoElement(br, 1, true, false);
    return nullptr;
  }
  // 3. Where the new item starts.
  TElement* S = fCurrent;
  if (TTextElement* T = AsTextElement(fCurrent); T && !fCurrent->IsLineBreak()) {
    TElement *before = nullptr, *afterPart = nullptr;
    SplitTextElement(T, Caret.CurrentChar, before, afterPart);
    S = afterPart ? afterPart : AfterSubtree(fCurrent);
  }
  // 4. The new item after L takes everything from S on.
  if (!CanAddTag(u"li", L->Parent())) return nullptr;
  TElement* N = L->Parent()->InsertAfter(L, doc->CreateElement(u"li").release());
  N->SetTag(u"li");
  while (S && S->Parent() != L && S->Parent() && S->Parent()->GetNode(0) == S) S = S->Parent();
  while (S && ElementInside(S, L) && S != L) {
    TElement* next = AfterSubtree(S);
    N->Add(S);
    S = next;
  }
  // 5. Both items keep a line.
  RelayoutDocument();
  for (TElement* item : {L, N})
    if (item->Count() == 0 || IsEmptyBlock(item)) {
      TElement* br = item->Add(doc->CreateTextNode(u"\n").release());
      br->SetTag(u"br");
    }
  RelayoutDocument();
  CarettoStartof(N);
  SetModified(true);
  return N;
}

TElement* THtEditorCore::AddLineBreakAtCaret(Boolean AddHistory, Boolean Soft) {
  THtDocument* doc = EditorDocument();
  if (!doc || !fCurrent) return nullptr;
  TElement* B = NearestBlock(fCurrent);
  if (!B) return nullptr;
  auto makeBreak = [&](TElement* Parent, TElement* After) {
    TElement* br = Parent->InsertAfter(After, doc->CreateTextNode(u"").release());
    br->SetTag(u"br");
    return br;
  };
  // a. At the very start of a table's first cell: a paragraph in front of the table.
  if ((B->Tag() == u"td" || B->Tag() == u"th") && CurrentIsText() && !fCurrent->IsLineBreak() &&
      Caret.CurrentChar <= CurrentText()->FirstChar() && B->NextLineElement() == fCurrent) {
    TElement* table = B;
    while (table && table->Tag() != u"table") table = table->Parent();
    const Boolean firstCell = table && B->Previous() == nullptr && FirstCellOf(table) == B;
    if (firstCell && table->Parent()) {
      if (AddHistory) DocChanged(table->Parent(), eopOther, true);
      TElement* p = table->Parent()->InsertBefore(table, doc->CreateElement(u"p").release());
      p->SetTag(u"p");
      TElement* br = makeBreak(p, nullptr);
      static_cast<TTextElement*>(br)->SetAndPrepareContent(String(1, kNbsp));
      RelayoutDocument();
      SetModified(true);
      (void)CarettoElement(br, 1, true, false);
      EditorRepaint();
      return br;
    }
  }
  // b. The snapshot.
  if (AddHistory)
    DocChanged(OneOf(B->Tag(), {u"td", u"th", u"tr", u"table", u"body"}) || !B->Parent() ? B : B->Parent(), eopOther,
               true);
  // c. A hard break in a list item makes a new item.
  if (B->Tag() == u"li" && !Soft) {
    (void)SplitListItem();
    Refresh(true);
    return nullptr;
  }
  TElement* result = nullptr;
  // A new paragraph keeps the typing style when asked to.
  const Boolean carry = fPreserveStyleOnNewBlock && (B->Tag() == u"p" || B->Tag() == fDefaultParaTag);
  THtEditorTextStyle saved;
  saved.Assign(TextStyle);
  if (!Soft && CaretAtBlockEnd(B)) {
    // d. A hard break at the block's end: a new line in a cell, a new paragraph elsewhere.
    if (B->Tag() == u"td" || B->Tag() == u"th") {
      TElement* br = makeBreak(fCurrent->Parent(), fCurrent);
      TTextElement* text = AddTextElement(nullptr, br, String(1, kNbsp));
      RelayoutDocument();
      (void)CarettoElement(text, 1, true, false);
      result = text;
    } else {
      TElement* P = AddPara();
      if (!P) return nullptr;
      std::unique_ptr<TElement> made = doc->CreateTextNode(u"");
      auto* text = static_cast<TTextElement*>(P->Add(made.release()));
      text->SetAndPrepareContent(String(1, kNbsp));
      RelayoutDocument();
      (void)CarettoElement(text, 1, true, false);
      result = text;
    }
  } else if (CurrentIsText() && !fCurrent->IsLineBreak() && Caret.CurrentChar > 1) {
    TTextElement* T = CurrentText();
    const TElementStyle* s = T->Style();
    const TWhiteSpace ws = s ? s->WhiteSpace : wsNormal;
    if (ws == wsPre || ws == wsPreWrap) {
      // e. Preformatted text: CR LF and the line's indent go into the text itself.
      THtLineBlock* line = CurrentRun(false);
      const String indent = LeadingBlanks(line ? line->FullLineText() : T->Text);
      String text = T->Text;
      const size_t at = std::min(static_cast<size_t>(Caret.CurrentChar - 1), text.size());
      text.insert(at, u"\r\n" + indent);
      Integer pos = Caret.CurrentChar + 2 + static_cast<Integer>(indent.size());
      const Boolean atEnd = pos > static_cast<Integer>(text.size());
      if (atEnd && CaretAtBlockEnd(B)) text += kNbsp;
      T->SetAndPrepareContent(text);
      RelayoutDocument();
      (void)CarettoElement(T, pos, true, false);
    } else {
      // e. Other text: the run split at the caret, the break between the halves.
      TElement *before = nullptr, *afterPart = nullptr;
      SplitTextElement(T, Caret.CurrentChar, before, afterPart);
      TElement* br;
      if (!before)
        br = makeBreak(afterPart->Parent(), afterPart->Previous());
      else if (!afterPart && before->Parent()->Tag() == u"a" && before->Parent()->LastChild() == before)
        br = makeBreak(before->Parent()->Parent(), before->Parent());
      else
        br = makeBreak(before->Parent(), before);
      if (!afterPart) {
        TElement* n = br->NextLineElement();
        if (n && AsTextElement(n) && !n->IsLineBreak() && ElementInside(n, B))
          afterPart = n;
        else
          afterPart = AddTextElement(nullptr, br, String(1, kNbsp));
      }
      RelayoutDocument();
      CarettoStartof(afterPart);
      result = br;
    }
  } else {
    // e. At a run's start or on an object: the break in front of it (after a line break).
    TElement* br;
    if (fCurrent->IsLineBreak()) {
      br = makeBreak(fCurrent->Parent(), fCurrent);
      RelayoutDocument();
      (void)CarettoElement(br, 1, true, false);
    } else {
      br = makeBreak(fCurrent->Parent(), fCurrent->Previous());
      RelayoutDocument();
    }
    result = br;
  }
  SetModified(true);
  Refresh(true);
  if (carry) {
    TextStyle.Assign(saved);
    DoCaretMoved();
  }
  return result;
}

TElement* THtEditorCore::AddHR() {
  THtDocument* doc = EditorDocument();
  if (!doc) return nullptr;
  // 1. No caret: the rule ends the document.
  if (!fCurrent) CaretEnd();
  if (!fCurrent) {
    TElement* body = doc->Body();
    if (!body || !CanAddTag(u"hr", body)) return nullptr;
    DocChanged(body, eopOther, true);
    TElement* hr = body->Add(doc->CreateElement(u"hr").release());
    hr->SetTag(u"hr");
    SetModified(true);
    Refresh(true);
    return hr;
  }
  auto makeRule = [doc]() {
    TElement* hr = doc->CreateElement(u"hr").release();
    hr->SetTag(u"hr");
    return hr;
  };
  TElement* hr = nullptr;
  TTextElement* T = CurrentIsText() && !fCurrent->IsLineBreak() ? CurrentText() : nullptr;
  if (T && Caret.CurrentChar > T->FirstChar()) {
    // 2. Inside text: the rule between the halves (with the snapshot of the run's parent first).
    if (!CanAddTag(u"hr", T->Parent())) return nullptr;
    DocChanged(T->Parent(), eopOther, true);
    TElement *before = nullptr, *after = nullptr;
    SplitTextElement(T, Caret.CurrentChar, before, after);
    hr = before ? before->Parent()->InsertAfter(before, makeRule()) : after->Parent()->InsertBefore(after, makeRule());
    if (after) {
      SetModified(true);
      Refresh(true);
      CarettoStartof(after);
      UpdateCaret();
      return hr;
    }
  } else {
    // 3. At a run's start or on an object: the rule goes at the block boundary.
    TElement* E = fCurrent;
    while (E->Parent() && !IsBlockLike(E->Parent()) && DisplayOf(E->Parent()) != dsTableCell &&
           E->Parent()->GetNode(0) == E)
      E = E->Parent();
    TElement* B = NearestBlock(E);
    if (B && B->Tag() == u"p" && B->Parent()) {
      if (!CanAddTag(u"hr", B->Parent())) return nullptr;
      DocChanged(B->Parent(), eopOther, true);
      if (T && E->ChildIndex() != 0) {
        TElement *first = nullptr, *second = nullptr;
        if (!SplitBlockAt(u"p", E, first, second, false)) return nullptr;
        hr = second->Parent()->InsertBefore(second, makeRule());
      } else if (T) {
        hr = B->Parent()->InsertBefore(B, makeRule());
      } else {
        hr = B->Parent()->InsertAfter(B, makeRule());
      }
    } else {
      if (!E->Parent() || !CanAddTag(u"hr", E->Parent())) return nullptr;
      DocChanged(E->Parent(), eopOther, true);
      hr = T ? E->Parent()->InsertBefore(E, makeRule()) : E->Parent()->InsertAfter(E, makeRule());
    }
  }
  SetModified(true);
  Refresh(true);
  return hr;
}

}  // namespace ht
