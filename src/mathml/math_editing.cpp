// Edits of a formula: typing text, inserting sub-formulas, deleting forward and backward, deleting an element and
// replacing one by an empty row. Every edit ends with the document laying the whole formula out again.
#include <algorithm>
#include <memory>
#include <utility>

#include "markup/element_classes.h"
#include "markup/html_tokenizer.h"
#include "mathml/math_document.h"

namespace ht {

namespace {

Boolean InSequence(const TMathElement* E) { return E->Parent() && E->Parent()->IsSequence(); }

Integer Length(const String& S) { return static_cast<Integer>(S.size()); }

}  // namespace

// ---- Typing -----------------------------------------------------------------------------------------------------

// A new token's caret goes after its last character: blanks and line breaks typed at the end of S are not characters
// of the token's text, so the caret is placed by the text, not by S.
void TMathElement::InsertString(const String& S, Integer CharPos) {
  TMathDocument* doc = Document();
  if (!doc) return;
  if (InSequence(this) && CharPos == 1) {
    std::unique_ptr<TMathElement> token = NewToken(S);
    TMathElement* t = token.get();
    if (Parent()->InsertChildElement(std::move(token), this)) {
      doc->SetCurrent(t);
      doc->Caret.CharPos = t->CharCount() + 1;
    }
    doc->Recalc();
    return;
  }
  if (TMathElement* first = FirstElement()) {
    if (doc->Caret.Element == this) doc->SetCurrent(first);
    first->InsertString(S, CharPos);
  }
}

void TMathMrowElement::InsertString(const String& S, Integer CharPos) {
  TMathDocument* doc = Document();
  if (!doc) return;
  std::unique_ptr<TMathElement> token = NewToken(S);
  TMathElement* t = token.get();
  TMathElement* first = FirstElement();
  if (InsertChildElement(std::move(token), first && CharPos == 1 ? first : nullptr)) {
    doc->SetCurrent(t);
    doc->Caret.CharPos = t->CharCount() + 1;
  }
  doc->Recalc();
}

void TMathMultiScriptsElement::InsertString(const String& S, Integer CharPos) {
  TMathDocument* doc = Document();
  if (!doc || !Parent()) return;
  std::unique_ptr<TMathElement> token = NewToken(S);
  TMathElement* t = token.get();
  if (Parent()->InsertChildElement(std::move(token), HasElements() && CharPos == 1 ? this : NextElement())) {
    doc->SetCurrent(t);
    doc->Caret.CharPos = t->CharCount() + 1;
  }
  doc->Recalc();
}

void TMathTextElement::InsertString(const String& S, Integer CharPos) {
  TMathDocument* doc = Document();
  if (!doc) return;
  String text = Text();
  if (CharPos > Length(text))
    text += S;
  else
    text.insert(static_cast<size_t>(std::max(CharPos, 1) - 1), S);
  StoreText(text);
  // Blanks typed at the end are not part of the text: the caret stays on a position the token has.
  if (doc->Caret.Element == this) doc->Caret.CharPos = std::clamp(CharPos + Length(S), 1, CharCount() + 1);
  doc->Recalc();
}

// ---- Sub-formulas -----------------------------------------------------------------------------------------------

void TMathElement::InsertMath(const String& S, Integer CharPos) {
  // 1. Plain text is typed.
  if (S.find(u'<') == String::npos) {
    InsertString(S, CharPos);
    return;
  }
  TMathDocument* doc = Document();
  if (!doc) return;
  // 2. The text read as plain XML: one element inside its root is inserted as it is, several inside a row.
  std::unique_ptr<THtXMLNode> root = THtXMLNode::Create();
  try {
    root->ParseXMLText(S);
  } catch (const EHtXML&) {
    // What was read before the fault stands, as for a whole formula.
  } catch (const EHtmlParserException&) {
  }
  THtNode* only = nullptr;
  Integer elements = 0;
  if (const THtNodeList* children = root->ChildNodeList())
    for (THtNode* n : *children)
      if (!n->Tag().empty()) {
        only = n;
        ++elements;
      }
  String code, tag;
  if (elements == 1) {
    code = root->InnerCode();
    tag = only->Tag();
  } else {
    code = u"<mrow>" + root->InnerCode() + u"</mrow>";
    tag = u"mrow";
  }
  if (!MathElementClasses) InitMathElementClasses();
  const THtNodeClass cls = MathElementClasses->GetElementClass(tag);
  const auto make = [&] {
    std::unique_ptr<THtNode> node = THtNode::NewNode(cls);
    std::unique_ptr<TMathElement> n(static_cast<TMathElement*>(node.release()));
    ReadFormulaText(*n, code);
    return n;
  };
  // 3. Where it goes; a text element is never split.
  TMathElement* inserted = nullptr;
  TMathElement* parent = Parent();
  const String& myTag = Tag();
  if (IsText() && (myTag == u"mrow" || myTag == u"math" || myTag == u"menclose" || myTag == u"mtd")) {
    std::unique_ptr<TMathElement> n = make();
    if (n->Tag() == u"mrow" && myTag == u"mrow") {
      // The empty row takes the new row's attributes and children: no row inside a row.
      DropDeepElements(*n, Level());
      Assign(n.get());
      inserted = this;
    } else if (TMathElement* child = n.get(); InsertChildElement(std::move(n), nullptr)) {
      inserted = child;
    }
  } else if (HasLeadingCaretStop() && CharPos == 1) {
    std::unique_ptr<TMathElement> n = make();
    TMathElement* child = n.get();
    if (InsertChildElement(std::move(n), FirstElement())) inserted = child;
  } else if (HasTrailingCaretStop() && CharPos == 2) {
    std::unique_ptr<TMathElement> n = make();
    TMathElement* child = n.get();
    if (InsertChildElement(std::move(n), nullptr)) inserted = child;
  } else if (parent && parent->IsSequence()) {
    std::unique_ptr<TMathElement> n = make();
    TMathElement* child = n.get();
    if (parent->InsertChildElement(std::move(n), CharPos > CharCount() ? NextElement() : this)) inserted = child;
  }
  // 4. Lay the formula out again with the new part in it.
  doc->Recalc();
  if (!inserted) return;
  // 5. The caret into the new part's first empty row, else after or beside it.
  if (doc->CarettoFirstPlaceholder(inserted)) return;
  TMathElement* around = inserted->Parent();
  if (inserted->HasTrailingCaretStop()) {
    doc->CarettoEndOf(inserted);
  } else if (around && around->IsSequence() && inserted->NextElement()) {
    doc->CarettoStartOf(inserted->NextElement());
  } else if (around && around->IsSequence() && around->HasTrailingCaretStop()) {
    doc->SetCurrent(around);
    doc->Caret.CharPos = 2;
  } else {
    doc->CarettoEndOf(inserted);
  }
}

// ---- Deleting forward -------------------------------------------------------------------------------------------

void TMathElement::DeleteAt(Integer CharPos) {
  TMathDocument* doc = Document();
  if (!doc || !InSequence(this)) return;
  if (CharPos == 1) {
    doc->DeleteElement(this);
  } else if (TMathElement* next = NextElement()) {
    doc->DeleteElement(next);
  }
}

void TMathMrowElement::DeleteAt(Integer CharPos) {
  TMathDocument* doc = Document();
  if (doc && CharPos == 1 && HasLeadingCaretStop()) {
    doc->DeleteElement(FirstElement());
    return;
  }
  TMathElement::DeleteAt(CharPos);
}

void TMathTextElement::DeleteAt(Integer CharPos) {
  TMathDocument* doc = Document();
  if (!doc) return;
  // Past the end of the text the next element in document order deletes its start (a run of empty tokens is
  // walked here, not by one call per token).
  TMathElement* e = this;
  while (Is<TMathTextElement>(e) && CharPos > e->CharCount()) {
    e = e->NextInOrder();
    if (!e) return;
    CharPos = 1;
  }
  if (e != this) {
    e->DeleteAt(CharPos);
    return;
  }
  String text = Text();
  text.erase(static_cast<size_t>(std::max(CharPos, 1) - 1), 1);
  StoreText(text);
  if (!Text().empty()) {
    doc->Recalc();
  } else if (InSequence(this)) {
    doc->DeleteElement(this);
  } else {
    doc->ReplaceWithPlaceholder(this);
  }
}

// ---- Deleting backward ------------------------------------------------------------------------------------------

void TMathElement::BackspaceAt(Integer CharPos) {
  TMathDocument* doc = Document();
  if (!doc || !HasLeadingCaretStop() || CharPos != 1 || !InSequence(this)) return;
  if (TMathElement* previous = PreviousElement()) doc->DeleteElement(previous);
}

void TMathMrowElement::BackspaceAt(Integer CharPos) {
  TMathDocument* doc = Document();
  if (!doc || CharPos != 2 || !HasTrailingCaretStop()) return;
  TMathElement* last = LastElement();
  if (!last) return;
  doc->DeleteElement(last);
  if (TMathElement* now = LastElement()) {
    doc->CarettoEndOf(now);
  } else {
    doc->SetCurrent(this);
    doc->Caret.CharPos = 1;
  }
}

void TMathTextElement::BackspaceAt(Integer CharPos) {
  TMathDocument* doc = Document();
  if (!doc) return;
  if (CharPos <= 1) {
    // At the start: the previous position deletes backward. A token right before this one in the row is entered
    // at its end (the place this position shows), so its last character goes; empty tokens on the way are passed
    // here rather than by one call per token.
    TMathElement* e = this;
    Integer pos = 1;
    for (;;) {
      TMathElement* previous = nullptr;
      Integer at = pos;
      e->GetPreviousCaretPos(previous, at);
      if (!previous) return;
      if (previous->IsText() && previous == e->PreviousElement() && InSequence(e) && at == previous->CharCount())
        at = previous->CharCount() + 1;
      if (Is<TMathTextElement>(previous) && at <= 1) {
        e = previous;
        pos = at;
        continue;
      }
      previous->BackspaceAt(at);
      return;
    }
  }
  String text = Text();
  const Integer at = std::min(CharPos - 1, Length(text));
  if (at >= 1) text.erase(static_cast<size_t>(at - 1), 1);
  StoreText(text);
  if (!Text().empty()) {
    if (doc->Caret.Element == this) doc->Caret.CharPos = std::clamp(CharPos - 1, 1, CharCount() + 1);
    doc->Recalc();
    return;
  }
  if (InSequence(this)) {
    TMathElement* previous = PreviousElement();
    doc->DeleteElement(this);
    if (previous) doc->CarettoEndOf(previous);
  } else {
    doc->ReplaceWithPlaceholder(this);
  }
}

// ---- Whole elements ---------------------------------------------------------------------------------------------

void TMathDocument::DeleteElement(TMathElement* AElement) {
  if (!AElement || AElement == this || AElement->Document() != this) return;
  TMathElement* parent = AElement->Parent();
  // 1. Keep the caret and whether the element is its row's last, before it goes.
  const TMathCaret saved = Caret;
  const Boolean last = parent->IsSequence() && parent->LastElement() == AElement;
  const auto caretInside = [&] { return Caret.Element && Caret.Element->IsOrIsInside(AElement); };
  // 2. The caret leaves forward, else (3.) backward, else (4.) there is none.
  while (caretInside())
    if (!CaretNext()) break;
  if (caretInside()) {
    Caret = saved;
    while (caretInside())
      if (!CaretPrevious()) break;
  }
  const Boolean dropped = caretInside();
  if (dropped) SetCurrent(nullptr);
  SetCurrent(Caret.Element);  // the focus follows the caret, never into the element going away
  // 5. Take the element out of its parent.
  parent->DeleteChild(AElement);
  // 6. A row that lost its last element keeps its caret at the trailing stop it still has.
  if (last && parent->HasTrailingCaretStop()) {
    SetCurrent(parent);
    Caret.CharPos = 2;
  }
  // The element held every position of the formula: the caret goes to what is left (an empty formula's one
  // position), so that typing goes on without a click.
  if (dropped) CaretStart();
  KeepCaretOnAStop();
  // 7. Lay the formula out again.
  Recalc();
}

void TMathDocument::KeepCaretOnAStop() {
  // A row whose last element went may have lost its trailing stop; the caret then goes to its last position
  // inside. (Without this Left and Backspace did nothing there and Right jumped to the row's start.)
  TMathElement* e = Caret.Element;
  if (e && !e->IsText() && Caret.CharPos == 2 && !e->HasTrailingCaretStop()) CarettoEndOf(e);
  e = Caret.Element;
  if (e && e->IsText()) Caret.CharPos = std::clamp(Caret.CharPos, 1, e->CharCount() + 1);
}

void TMathDocument::ReplaceWithPlaceholder(TMathElement* AElement) {
  if (!AElement || AElement == this || AElement->Tag() == u"mrow" || AElement->Document() != this) return;
  TMathElement* parent = AElement->Parent();
  std::unique_ptr<THtNode> node = THtNode::NewNode(TMathMrowElement::ClassRef());
  auto* row = static_cast<TMathElement*>(node.release());
  row->SetTag(u"mrow");
  row->TagType = htIdent;
  parent->InsertNode(AElement->NodeIndex(), row);
  if (Caret.Element && Caret.Element->IsOrIsInside(AElement)) {
    SetCurrent(row);
    Caret.CharPos = 1;
  } else if (FocusedElement && FocusedElement->IsOrIsInside(AElement)) {
    SetCurrent(Caret.Element);
  }
  parent->DeleteChild(AElement);
  KeepCaretOnAStop();
  Recalc();
}

// ---- Edits at the caret -----------------------------------------------------------------------------------------

void TMathDocument::AddString(const String& S) {
  if (Caret.Element) Caret.Element->InsertString(S, Caret.CharPos);
}

void TMathDocument::DeleteCurrentChar() {
  if (Caret.Element) Caret.Element->DeleteAt(Caret.CharPos);
}

void TMathDocument::DeletePreviousChar() {
  if (Caret.Element) Caret.Element->BackspaceAt(Caret.CharPos);
}

}  // namespace ht
