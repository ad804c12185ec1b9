#include "editor/core/editor_history.h"

#include "base/object_list.h"
#include "document/document.h"
#include "editor/core/editor_core.h"
#include "layout/text_element.h"
#include "markup/editor_services.h"

namespace ht {

HT_DEFINE_CLASS(THtEditorState)
HT_DEFINE_CLASS(THtEditorStateStack)

constinit Integer MaxEditorHistoryDepth = 30;

namespace {

constexpr const char16_t* kPopFromEmpty = u"Pop from empty editor state stack";

// The tag index of Element: 0 for the body, n for the n-th tagged element after it; -1 when the walk from the body
// never meets Element.
Integer TagIndexOf(TElement* Body, TElement* Element) {
  Integer n = 0;
  for (TElement* e = Body; e;) {
    if (e == Element) return n;
    e = e->NextElement();
    if (e && !e->Tag().empty()) ++n;
  }
  return -1;
}

// The element a tag index names: the body for 0, nil when the document has fewer tagged elements.
TElement* ElementOfTagIndex(TElement* Body, Integer Index) {
  TElement* e = Body;
  while (e && Index > 0) {
    e = e->NextElement();
    if (e && !e->Tag().empty()) --Index;
  }
  return e;
}

}  // namespace

// ---- One snapshot ---------------------------------------------------------------------------------------------------

THtEditorState::THtEditorState(THtEditorCore* E, TElement* Element) {
  THtDocument* doc = E->EditorDocument();
  // 1. The caret, as an absolute character position.
  CaretPosition = E->GetAbsoluteCaretPosition();
  // 2. The caret at or before the first character of its text.
  if (TTextElement* t = E->fCurrent ? AsTextElement(E->fCurrent) : nullptr)
    CaretAtStart = E->Caret.CurrentChar <= t->FirstChar();
  // 3. The selection and the view.
  if (TDocSelection* sel = E->Selection()) {
    SelectionStart = sel->AbsoluteStart();
    SelectionEnd = sel->AbsoluteEnd();
    CellMode = sel->CellMode;
  }
  OffsetX = static_cast<Single>(E->EditorOffsetX());
  OffsetY = static_cast<Single>(E->EditorOffsetY());
  // 4. Addressing. A text node has no place among the tagged elements (it would be counted as the tagged element
  // before it): its nearest tagged ancestor is recorded. The html element is recorded as the body.
  TElement* body = doc ? doc->Body() : nullptr;
  while (Element && Element != doc && Element->Tag().empty()) Element = Element->Parent();
  if (Element && body && Element != doc && Element == body->Parent()) Element = body;
  TagIndex = -1;
  if (Element && Element != doc && body) TagIndex = TagIndexOf(body, Element);
  // 5. The current element's own index (caret stops count as none).
  CurrentTagIndex = E->fCurrent && !E->fCurrent->IsLineElement() ? E->fCurrent->AbsoluteTagIndex() : 0;
  // 6. The HTML.
  if (TagIndex == -1)
    ElementCode = doc ? doc->GetInnerHTML() : String();
  else
    ElementCode = Element->GetOuterHTML();
}

// ---- The stack ------------------------------------------------------------------------------------------------------

THtEditorStateStack::THtEditorStateStack(THtEditorCore* AEditor)
    : Stack(std::make_unique<THtObjectList>(true)), Editor(AEditor) {}

THtEditorStateStack::~THtEditorStateStack() = default;

Integer THtEditorStateStack::Count() const { return Stack->Count(); }

THtEditorState* THtEditorStateStack::Last() const {
  return Stack->Count() > 0 ? static_cast<THtEditorState*>(Stack->Last()) : nullptr;
}

void THtEditorStateStack::Push(TElement* Element, THtEditorOperation Operation) {
  // 1. A disabled history records nothing.
  if (Editor->fDisableHistory) return;
  THtDocument* doc = Editor->EditorDocument();
  // 2. A row or a row group is restored as its whole table (the table's layout is one piece); without a table the
  // document is recorded.
  if (Element) {
    const String& tag = Element->Tag();
    if (tag == u"tr" || tag == u"tbody" || tag == u"thead" || tag == u"tfoot") {
      TElement* table = Element->Parent();
      while (table && table->Tag() != u"table") table = table->Parent();
      Element = table ? table : doc;
    }
  }
  // 3. Characters typed into one text element are one step: the snapshot before the first one covers the run. The
  // text element is recognised by its serial, so an element made where a freed one was never continues its run.
  TElement* current = Editor->fCurrent;
  TElement* typedInto = current && Is<TTextElement>(current) ? current : nullptr;
  if (Operation == eopTyping && typedInto) {
    const THtEditorState* newest = Last();
    if (newest && newest->Operation == eopTyping && newest->TextElement == typedInto &&
        newest->TextSerial == Editor->ElementSerial(typedInto))
      return;
  }
  // 4. A new snapshot, the newest.
  auto state = std::make_unique<THtEditorState>(Editor, Element ? Element : doc);
  state->Operation = Operation;
  if ((Operation == eopTyping || Operation == eopBackspace) && typedInto) {
    state->TextElement = typedInto;
    state->TextSerial = Editor->ElementSerial(typedInto);
  }
  Stack->Add(state.release());
  // 5. The oldest go beyond the depth.
  TrimToDepth();
}

void THtEditorStateStack::TrimToDepth() {
  const Integer depth = std::max<Integer>(MaxEditorHistoryDepth, 0);
  while (Stack->Count() > depth) Stack->Delete(0);
}

void THtEditorStateStack::RestoreState(THtEditorState* State, Boolean PushInverse) {
  if (!State) return;
  THtDocument* doc = Editor->EditorDocument();
  if (!doc) return;
  // 1. The target: the document, or the element the tag index names.
  TElement* target = nullptr;
  if (State->TagIndex == -1)
    target = doc;
  else if (TElement* body = doc->Body())
    target = ElementOfTagIndex(body, State->TagIndex);
  // 2. The inverse snapshot goes onto the other stack, then the HTML goes back.
  if (target) {
    if (PushInverse) {
      THtEditorStateStack* other =
          this == Editor->History.get() ? Editor->RedoHistory.get() : Editor->History.get();
      if (other) other->Push(target, eopOther);
    }
    Editor->fCurrent = nullptr;
    if (TDocSelection* sel = doc->Selection.get()) sel->Clear();
    if (target == doc)
      doc->SetInnerHTML(State->ElementCode);
    else
      target->SetOuterHTML(State->ElementCode);
  }
  // 3. Indexes, styles and layout.
  doc->RecalcIndexes();
  doc->RecalcStyles();
  doc->Recalc();
  // 4. The caret, taking the right-hand element at a boundary when it stood at its text's start.
  Editor->Caret.SelectRight = State->CaretAtStart;
  Editor->SetAbsoluteCaretPosition(State->CaretPosition);
  Editor->Caret.SelectRight = false;
  // 5. The selection; an empty one stays empty.
  if (TDocSelection* sel = doc->Selection.get()) {
    sel->Clear();
    sel->CellMode = State->CellMode;
    if (State->SelectionStart != State->SelectionEnd) {
      sel->SetAbsoluteStart(State->SelectionStart);
      sel->SetAbsoluteEnd(State->SelectionEnd);
    }
  }
  // 6. The typing style of the caret's place (of the restored selection's first character when there is one).
  if (TElement* format = Editor->FormatElement()) {
    Editor->TextStyle.Assign(format);
    Editor->LastStyle.Assign(format);
  }
  // 7. Taking back an autocorrection teaches the spell checker the word as typed, so it is not corrected again. The
  // word ends two characters before the caret (behind it the separator that triggered the correction); a caret
  // closer to the text's start has no such word.
  if (State->Operation == eopAutocorrect && LiveSpellChecker && Editor->CurrentIsText()) {
    const Integer at = Editor->Caret.CurrentChar - 2;
    if (at >= 1) {
      const String word = Editor->CurrentText()->GetWordAt(at);
      if (!word.empty()) LiveSpellChecker->AddWord(word);
    }
  }
}

void THtEditorStateStack::Pop(Boolean ARepaint) {
  // 1. Nothing to take back.
  if (Stack->Count() == 0) throw EHtmlEditorException(kPopFromEmpty);
  // 2. The newest snapshot is applied and freed, also when applying it raised.
  {
    std::unique_ptr<TObject> state(Stack->Extract(Stack->Last()));
    RestoreState(static_cast<THtEditorState*>(state.get()), true);
  }
  // 3. The control repaints.
  if (ARepaint) Editor->EditorRepaint();
  // 4. The editor is modified; the redo stack stays.
  Editor->DocChanged(nullptr, eopOther, false);
  // 5. The caret is shown where it now is, without the caret notifications of a move.
  TCaretUpdatesSuspended suspended(*Editor);
  if (Editor->fCurrent) {
    Editor->EditorScrollIntoView(Editor->fCurrent);
    Editor->UpdateCaret();
  }
}

void THtEditorStateStack::DeleteLastState() {
  if (Editor->fDisableHistory) return;
  if (Stack->Count() == 0) throw EHtmlEditorException(kPopFromEmpty);
  Stack->Delete(Stack->Count() - 1);
}

}  // namespace ht
