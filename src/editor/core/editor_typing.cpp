// Typing: every printable character reaches the document through AddChar, text that arrives in one piece through
// AddString. A character lands in the current run, in a new run that carries the pending typing style, or after a
// link (never inside it at the link's end); surrogate pairs stay together; consecutive characters in one run are one
// undo step. After each character the word predictor is asked for the word being typed.
#include <algorithm>

#include "base/color_values.h"
#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "markup/editor_services.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

using namespace editor_tree;

namespace {

Boolean IsHighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
Boolean IsLowSurrogate(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

TElement* AncestorTagged(TElement* E, const char16_t* Tag) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
    if (p->Tag() == Tag) return p;
  return nullptr;
}

// The last line block of the text inside Link; nil when it shows none.
THtLineBlock* LastLinkRun(TElement* Link) {
  THtLineBlock* last = nullptr;
  const TElement* stop = AfterSubtree(Link);
  for (TElement* e = Link->NextElement(); e && e != stop; e = e->NextElement())
    if (THtLineBlock* b = e->LastRun()) last = b;
  return last;
}

Boolean IsText(TElement* E) { return E && Is<TTextElement>(E) && !E->IsLineBreak(); }

Boolean BlankChar(Char C) { return C <= u' ' || C == kNbsp; }

}  // namespace

Boolean THtEditorCore::CanEditElement(TElement* E) const {
  if (!E) return false;
  if (const TElementStyle* s = E->Style(); s && !s->ContentEditable()) return false;
  return !IsInDeleted(E);
}

void THtEditorCore::AddChar(Char Key) {
  try {
    TypeChar(Key);
  } catch (const Exception& e) {
    throw EHtmlEditorException(u"AddChar: " + e.Message());
  }
}

void THtEditorCore::TypeChar(Char Key) {
  THtDocument* doc = EditorDocument();
  if (!doc) return;
  // 1. Without a current element the caret goes to the document's end; still none, nothing happens.
  if (!fCurrent) CaretEnd();
  if (!fCurrent) return;
  // 2. A high surrogate waits for the next call, which carries its low half.
  if (IsHighSurrogate(Key)) {
    FLastSurrogate = Key;
    return;
  }
  // A low half with no high half before it is no character either: it would be stored as a broken pair.
  if (IsLowSurrogate(Key) && !FLastSurrogate) return;
  // 3. Protected places take nothing; a tracked deletion keeps its text, the key goes beside it.
  if (!CanEditElement(fCurrent) && !LeaveDeletion()) {
    FLastSurrogate = 0;
    return;
  }
  // 4. Template fields: typing in front of a field goes before it, at its end after it, inside it nowhere.
  if (TElement* field = AncestorTagged(fCurrent, u"xtemplate")) {
    if (!LeaveTemplateField(field)) {
      FLastSurrogate = 0;
      return;
    }
  }
  // 5. A selection is replaced by the key (cells selected as cells keep their content).
  TDocSelection* sel = Selection();
  if (sel && !sel->Empty() && !sel->CellMode) {
    DeleteSelection(false, true, true);
    if (!fCurrent) return;
  }
  // Cells selected as cells all take the typed text: the table is recorded, so that undo restores every cell.
  if (sel && !sel->Empty() && sel->CellMode)
    for (TElement* t = ParentCell(fCurrent); t; t = t->Parent())
      if (t->Tag() == u"table") {
        DocChanged(t, eopOther, true);
        break;
      }
  // 6. Surrogate pairs: the host may take a pair over; a high half followed by anything but a low half is dropped
  // (a lone half is no character).
  String typed(1, Key);
  if (FLastSurrogate) {
    const Char high = FLastSurrogate;
    FLastSurrogate = 0;
    if (IsLowSurrogate(Key)) {
      if (DoSurrogatePair(high, Key)) return;
      typed = String{high, Key};
    }
  }
  // 7. Where the key lands.
  TElement* link = AncestorTagged(fCurrent, u"a");
  TTextElement* CT = IsText(fCurrent) ? static_cast<TTextElement*>(fCurrent) : nullptr;
  const Boolean atLinkEnd = link && CT && CurrentRun(false) && CurrentRun(false) == LastLinkRun(link) &&
                            Caret.CurrentChar > CT->LastChar();
  if (atLinkEnd)
    TypeAfterLink(typed, link);
  else if (!CT || !TextStyle.Same(fCurrent) || (fTrackChanges && !IsInAdded(fCurrent)))
    TypeNewElement(typed);
  else
    TypePlain(Key, typed);
  // 8. The common end: the run laid out again, the caret past the new character, the notifications.
  SetModified(true);
  {
    TCaretUpdatesSuspended suspended(*this);
    if (sel && !sel->Empty() && sel->CellMode) {
      SetSelectedCellsHTML(fCurrent->GetOuterHTML());
      RelayoutDocument();
    } else {
      RelayoutElement(fCurrent);
    }
  }
  EditorRepaint();
  // One step passes a pair whole.
  (void)CaretNext();
  if (ShiftHeld()) {
    if (sel) sel->SetEndElement(nullptr);
    ShiftElement = fCurrent;
    ShiftPos = Caret.CurrentChar;
  }
  DoAfterChange();
  if (WordPredictor) UpdatePrediction();
}

Boolean THtEditorCore::LeaveDeletion() {
  TElement* marker = fCurrent;
  while (marker && !marker->HasClass(u"_deleted")) marker = marker->Parent();
  if (!marker || marker->Tag() == u"body" || !marker->Parent() || !CanEditElement(marker->Parent())) return false;
  if (CaretAtDeletedStart()) {
    // At its very start the key goes in front of it: the caret stop before it, else a new run there.
    TElement* before = CaretStopBefore(marker);
    if (IsText(before) && NearestBlock(before) == NearestBlock(marker) && CanEditElement(before)) {
      CarettoEndof(before);
      return true;
    }
    fCurrent = AddTextElement(marker, nullptr, u"");
  } else {
    // Anywhere else in it, a new run right after it.
    fCurrent = AddTextElement(nullptr, marker, u"");
  }
  Caret.CurrentChar = 1;
  RelayoutDocument();
  return fCurrent != nullptr;
}

Boolean THtEditorCore::LeaveTemplateField(TElement* Field) {
  TTextElement* CT = IsText(fCurrent) ? static_cast<TTextElement*>(fCurrent) : nullptr;
  if (Caret.CurrentChar <= 1) {
    // In front of the field: the text before it when it shares the block, else a new run in front of it.
    TElement* before = CaretStopBefore(Field);
    if (IsText(before) && NearestBlock(before) == NearestBlock(fCurrent)) {
      CarettoEndof(before);
    } else {
      fCurrent = AddTextElement(Field, nullptr, u"");
      Caret.CurrentChar = 1;
      RelayoutDocument();
    }
    return true;
  }
  // Inside the field nothing is typed; at its end the key goes to what follows it.
  if (!CT || Caret.CurrentChar != CT->LastChar() + 1) return false;
  TElement* next = AfterSubtree(Field);
  while (next && !Is<TTextElement>(next) && next->Count() > 0 && IsInlineDisplay(next)) next = next->NextElement();
  if (!next || !ElementInside(next, NearestBlock(Field) ? NearestBlock(Field) : EditorDocument())) {
    fCurrent = AddTextElement(nullptr, Field, u"");
    Caret.CurrentChar = 1;
    RelayoutDocument();
    return true;
  }
  if (!IsText(next)) return false;
  CarettoStartof(next);
  return true;
}

void THtEditorCore::TypeNewElement(const String& Typed) {
  // 1. The snapshot of the run's parent.
  DocChanged(fCurrent->Parent(), eopOther, true);
  // 2. The new run goes in front of the current element, between the halves of a split run, or after it.
  TTextElement* CT = IsText(fCurrent) ? static_cast<TTextElement*>(fCurrent) : nullptr;
  TElement* E = fCurrent;
  TTextElement* T = nullptr;
  const Boolean inFront = E->IsLineBreak() || Caret.CurrentChar <= 1 || (CT && Caret.CurrentChar <= CT->FirstChar());
  if (inFront) {
    T = AddTextElement(E, nullptr, u"");
    // 3. A placeholder run alone in its block goes: the typed run takes its place.
    if (CT && CT->Text == String(1, kNbsp) && E->Parent() && E->Parent()->Count() == 2) {
      Boolean narrow = true;
      TElement* block = NearestBlock(E);
      for (TElement* p = E->Parent(); p && p != block; p = p->Parent())
        if (p->Count() > 2) narrow = false;
      if (narrow) {
        fCurrent = T;
        E->Parent()->DeleteChild(E);
      }
    }
  } else if (CT && Caret.CurrentChar <= CT->LastChar()) {
    TElement *before = nullptr, *after = nullptr;
    SplitTextElement(CT, Caret.CurrentChar, before, after);
    T = AddTextElement(nullptr, before ? before : CT, u"");
  } else {
    T = AddTextElement(nullptr, E, u"");
  }
  if (!T) return;
  // 4. The run takes the key and the typing style.
  FillNewRun(T, Typed, false);
}

void THtEditorCore::FillNewRun(TTextElement* T, const String& Typed, Boolean ClearRedo) {
  // Typed text while changes are tracked: an insertion marker that further typing extends.
  (void)MarkAdded(T);
  fCurrent = T;
  Caret.CurrentChar = 1;
  DocChanged(T->Parent(), eopTyping, ClearRedo);
  T->SetAndPrepareContent(Typed);
  ApplyTypingStyle(T);
  EditorDocument()->RecalcStyles();
}

void THtEditorCore::TypeAfterLink(const String& Typed, TElement* Link) {
  // N: the next caret stop after the link's text that is outside the link.
  TElement* N = fCurrent->NextLineElement();
  while (N && ElementInside(N, Link)) N = N->NextLineElement();
  TTextElement* NT = IsText(N) ? static_cast<TTextElement*>(N) : nullptr;
  const Boolean sameLine = NT && NearestBlock(NT) == NearestBlock(fCurrent) && !NT->IsLineStart();
  if (!NT || !sameLine || (fTrackChanges && !IsInAdded(NT))) {
    // A new run after the link.
    if (TTextElement* T = AddTextElement(nullptr, Link, u"")) FillNewRun(T, Typed, true);
    return;
  }
  // The key goes in front of N's text.
  const Integer first = std::max<Integer>(NT->FirstChar(), 1);
  String text = NT->Text.substr(static_cast<size_t>(std::min<Integer>(first - 1, static_cast<Integer>(NT->Text.size()))));
  text.insert(0, Typed);
  fCurrent = NT;
  Caret.CurrentChar = 1;
  DocChanged(NT->Parent(), eopOther, true);
  Integer pos = Caret.CurrentChar;
  (void)ProcessWordEnd(Typed.back(), text, pos, NT->IsLineStart());
  if (fCurrent == NT) {
    NT->SetAndPrepareContent(text);
    Caret.CurrentChar = std::max<Integer>(pos, 1);
  }
}

void THtEditorCore::TypePlain(Char Key, const String& Typed) {
  TTextElement* CT = CurrentText();
  // 1. Consecutive typing in one run is one undo step.
  DocChanged(CT->Parent(), eopTyping, true);
  // 2. The run's visible text.
  String text = CT->VisibleText();
  Integer pos;
  // 3. A placeholder no-break space is replaced by anything but a space.
  const Boolean atPlaceholder = Caret.CurrentChar <= CT->FirstChar() ||
                                (CT->TextFlags.Contains(tfRightIsBlock) && Caret.CurrentChar == CT->LastChar());
  if (text == String(1, kNbsp) && Key != u' ' && atPlaceholder) {
    text = Typed;
    pos = 1;
  } else {
    // 4. The key at the caret's index in the visible text; a closing mark after a space takes the space's place.
    pos = std::clamp<Integer>(CT->VisibleCharIndex(Caret.CurrentChar), 1, static_cast<Integer>(text.size()) + 1);
    // A collapsed space between the last visible character and the caret (a loaded run ending in a space) is kept:
    // the key goes after it, not onto the word before it.
    const Integer lastVisible = CT->LastVisibleChar();
    if (pos > static_cast<Integer>(text.size()) && Caret.CurrentChar > lastVisible + 1 && lastVisible >= 0 &&
        static_cast<size_t>(lastVisible) < CT->Text.size() && CT->Text[static_cast<size_t>(lastVisible)] <= u' ') {
      text += u' ';
      pos = static_cast<Integer>(text.size()) + 1;
    }
    const size_t at = static_cast<size_t>(pos - 1);
    if (Typed.size() == 1 && (Key == u'!' || Key == u',' || Key == u'.') && at > 0 &&
        (text[at - 1] == u' ' || text[at - 1] == kNbsp)) {
      text[at - 1] = Key;
      pos -= 1;
    } else {
      text.insert(at, Typed);
    }
  }
  Caret.CurrentChar = pos;
  // 5. The word-end processing, then the run takes the text.
  Integer charPos = pos;
  (void)ProcessWordEnd(Typed.back(), text, charPos, CT->IsLineStart());
  if (fCurrent == CT) {
    CT->SetAndPrepareContent(text);
    Caret.CurrentChar = std::max<Integer>(charPos, 1);
  } else if (CurrentIsText()) {
    // The processing moved the caret into another run (a link made, a block action): it stands in front of the key.
    Caret.CurrentChar = std::max<Integer>(charPos, 1) - 1;
    if (Caret.CurrentChar < 1) Caret.CurrentChar = 1;
  }
}

void THtEditorCore::AddString(const String& Str) {
  THtDocument* doc = EditorDocument();
  if (!doc || !fCurrent || Str.empty() || AncestorTagged(fCurrent, u"xtemplate") || !CanEditElement(fCurrent)) return;
  // A string joins the typing run it belongs to and takes no undo snapshot of its own (the caller records one where
  // a step must begin). A selection it replaces is different: the deletion must be undoable, so the body is
  // recorded once for the deletion and the insertion (cells selected as cells keep their content, as they do for a
  // typed key).
  TDocSelection* sel = Selection();
  if (sel && !sel->Empty() && !sel->CellMode && doc->Body()) {
    DocChanged(doc->Body(), eopOther, true);
    DeleteSelection(false, false, true);
    // A tracked deletion may leave the caret in the marker: the string goes beside it, as a typed key does.
    if (!fCurrent || (!CanEditElement(fCurrent) && !LeaveDeletion()) || AncestorTagged(fCurrent, u"xtemplate")) {
      SetModified(true);
      return;
    }
  }
  TTextElement* CT = IsText(fCurrent) ? static_cast<TTextElement*>(fCurrent) : nullptr;
  if (CT && CT->Text == String(1, kNbsp) && (!fTrackChanges || IsInAdded(CT))) {
    // An emptied line's placeholder gives its place to the string.
    CT->SetAndPrepareContent(Str);
    RelayoutDocument();
    Caret.CurrentChar = static_cast<Integer>(CT->Text.size()) + 1;
    SetModified(true);
    UpdateCaret();
    EditorRepaint();
    return;
  }
  if (CT && Caret.CurrentChar > CT->FirstChar() && Caret.CurrentChar <= CT->LastChar() + 1 && fTrackChanges &&
      !IsInAdded(CT)) {
    // While changes are tracked, outside an insertion: a run of its own between the halves of the current one,
    // marked inserted.
    TElement *left = nullptr, *right = nullptr;
    SplitTextElement(CT, Caret.CurrentChar, left, right);
    TTextElement* T = right ? AddTextElement(right, nullptr, Str) : AddTextElement(nullptr, left ? left : CT, Str);
    if (!T) return;
    (void)MarkAdded(T);
    fCurrent = T;
    Caret.CurrentChar = static_cast<Integer>(T->Text.size()) + 1;
    Refresh(true);
  } else if (CT && Caret.CurrentChar > CT->FirstChar() && Caret.CurrentChar <= CT->LastChar() + 1) {
    // Into the current run at the caret.
    String text = CT->Text;
    const Integer before = static_cast<Integer>(text.size());
    const size_t at = std::min(static_cast<size_t>(Caret.CurrentChar - 1), text.size());
    text.insert(at, Str);
    CT->SetAndPrepareContent(text);
    RelayoutDocument();
    Caret.CurrentChar += static_cast<Integer>(CT->Text.size()) - before;
  } else {
    // A new run after the current element, or in front of it.
    const Boolean after = !fCurrent->IsLineBreak() && Caret.CurrentChar > 1 && (!CT || Caret.CurrentChar > CT->FirstChar());
    TTextElement* T = after ? AddTextElement(nullptr, fCurrent, Str) : AddTextElement(fCurrent, nullptr, Str);
    if (!T) return;
    (void)MarkAdded(T);
    RelayoutDocument();
    fCurrent = T;
    Caret.CurrentChar = static_cast<Integer>(T->Text.size()) + 1;
  }
  SetModified(true);
  UpdateCaret();
  EditorRepaint();
}

void THtEditorCore::ApplyTypingStyle(TTextElement* T) {
  if (!T || T->Text.empty()) return;
  THtEditorTextStyle& ts = TextStyle;
  THtEditorTextStyle& ls = LastStyle;
  auto wrap = [&](const String& Tag, const String& Attributes, const String& Prop, const String& Value) {
    const Integer from = std::max<Integer>(T->FirstChar(), 1);
    const Integer to = std::max<Integer>(T->LastChar(), static_cast<Integer>(T->Text.size()));
    (void)WrapbyTag(T, Tag, Attributes, Prop, Value, from, to);
  };
  // 1. to 4. The font, its size and the colours, each a span of its own.
  if (!SameText(ts.fFontName, ls.fFontName) && !ts.fFontName.empty()) {
    const String quoted = CssQuotedFontName(ts.fFontName);
    wrap(u"span", StyleAttribute(u"font-family: " + quoted), u"font-family", quoted);
  }
  if (Round(ts.FontSizePixels()) != Round(ls.FontSizePixels())) {
    const String size = ts.fFontSize.AsString();
    wrap(u"span", StyleAttribute(u"font-size: " + size), u"font-size", size);
  }
  if (ts.fColor != ls.fColor) {
    const String c = ARGBToHtmlColor(ts.fColor);
    wrap(u"span", StyleAttribute(u"color: " + c), u"color", c);
  }
  if (ts.fBgColor != ls.fBgColor) {
    const String c = ARGBToHtmlColor(ts.fBgColor);
    wrap(u"span", StyleAttribute(u"background-color: " + c), u"background-color", c);
  }
  // 5. to 10. The flags: a wrapper when the typing style has one, the nearest plain wrapper taken off otherwise.
  const std::pair<Boolean THtEditorTextStyle::*, const char16_t*> flags[] = {
      {&THtEditorTextStyle::fBold, u"b"},      {&THtEditorTextStyle::fItalic, u"i"},
      {&THtEditorTextStyle::fUnderline, u"u"}, {&THtEditorTextStyle::fStrikeout, u"s"},
      {&THtEditorTextStyle::fSubscript, u"sub"}, {&THtEditorTextStyle::fSuperscript, u"sup"}};
  for (const auto& [field, tag] : flags) {
    if (ts.*field == ls.*field) continue;
    if (ts.*field)
      wrap(tag, u"", u"", u"");
    else
      UntagRun(T, tag, u"");
  }
}

void THtEditorCore::UpdatePrediction() {
  // 1. Nothing proposed until the predictor answers.
  FPredictedWord.clear();
  FPredictedTail.clear();
  if (!WordPredictor) return;
  // 2. The caret's line block, when it is text.
  THtLineBlock* B = CurrentRun(false);
  TTextElement* CT = IsText(fCurrent) ? static_cast<TTextElement*>(fCurrent) : nullptr;
  if (!B || !CT || !B->IsText() || B->E != fCurrent) return;
  // 3. Only at a word's end: what follows the caret in the block must be blank.
  const String btext = B->Text();
  if (Caret.CurrentChar <= B->LastChar()) {
    const Integer from = std::max<Integer>(Caret.CurrentChar - B->Start, 0);
    for (size_t i = static_cast<size_t>(from); i < btext.size(); ++i)
      if (!BlankChar(btext[i])) return;
  }
  // 4. The words of the line in front of the block, and the word being typed.
  String prefix;
  for (THtLineBlock* b = B->LineStart(); b && b != B; b = b->Next()) prefix += b->Text();
  String starts = btext.substr(0, static_cast<size_t>(std::clamp<Integer>(Caret.CurrentChar - B->Start, 0,
                                                                          static_cast<Integer>(btext.size()))));
  size_t a = 0, z = starts.size();
  while (a < z && BlankChar(starts[a])) ++a;
  while (z > a && BlankChar(starts[z - 1])) --z;
  starts = starts.substr(a, z - a);
  // 5. The proposal and its untyped rest.
  FPredictedWord = WordPredictor->Predict(prefix, starts);
  FPredictedTail = FPredictedWord.size() > starts.size() ? FPredictedWord.substr(starts.size()) : String();
  if (FPredictedTail.empty()) FPredictedWord.clear();
}

Boolean THtEditorCore::AcceptPrediction() {
  // Ctrl+Tab and Shift+Tab are other keys.
  if (FPredictedWord.empty() || CtrlHeld() || ShiftHeld()) return false;
  AddString(FPredictedTail + u" ");
  UpdatePrediction();
  EditorRepaint();
  return true;
}

}  // namespace ht
