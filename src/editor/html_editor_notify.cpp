// THtmlEditor: the caret notification, subscribers, the two spelling decisions, the spelling toolbar (suggestions
// for the misspelled word at the caret, the walk to the next misspelled word).
#include <algorithm>
#include <cmath>

#include "base/object_list.h"
#include "document/document.h"
#include "editor/editor_toolbar.h"
#include "editor/html_editor.h"
#include "layout/line_blocks.h"
#include "markup/editor_services.h"

namespace ht {

void THtmlEditor::DoCaretMoved() {
  if (fOnCaretMoved) fOnCaretMoved(this);
  // Subscribers in list order; one may unsubscribe itself while it is told.
  if (Subscribers)
    for (Integer i = 0; i < Subscribers->Count(); ++i)
      if (auto* notify = dynamic_cast<IHtEditNotify*>(Subscribers->Get(i))) notify->OnCaretMoved(this);
  // The docked context toolbar, made on first need, shows the new state.
  if (fEditorOptions.Contains(eoContextToolbar)) CreateContextToolbar();
  UpdateContextToolbar();
  // The caret left the word being typed.
  if (!FPredictedWord.empty()) {
    FPredictedWord.clear();
    FPredictedTail.clear();
    if (THtDocument* d = Doc()) d->NeedRepaint = true;
  }
}

void THtmlEditor::Subscribe(TObject* Item) {
  if (!Item || Subscribers->IndexOf(Item) >= 0) return;
  Subscribers->Add(Item);
  if (auto* c = dynamic_cast<TComponent*>(Item)) c->FreeNotification(this);
}

void THtmlEditor::Unsubscribe(TObject* Item) {
  if (Subscribers) (void)Subscribers->Remove(Item);
}

Boolean THtmlEditor::DoSpellCheck(TElement* Element, const String& Word) {
  if (ComponentState().Contains(csDesigning)) return true;
  if (Word.size() < 2) return true;
  if (fOnSpellCheck) return fOnSpellCheck(Element, Word);
  // The checker's default language.
  if (LiveSpellChecker) return LiveSpellChecker->CheckWord(Word, u"");
  return true;
}

Boolean THtmlEditor::DoWordCorrection(TElement* E, const String& AWord, String& NewWord) {
  if (fOnWordCorrection) return fOnWordCorrection(E, AWord, NewWord);
  if (LiveSpellChecker) return LiveSpellChecker->Autocorrect(AWord, NewWord, u"");
  return false;
}

void THtmlEditor::ShowSpellToolbar(Integer X, Integer Y, Single AScale) {
  // 1. A new toolbar each time.
  delete std::exchange(SpellToolbar, nullptr);
  if (!EditorToolbarMaker()) return;
  std::unique_ptr<THtEditorToolbar> t = EditorToolbarMaker()(this, etkSpell, false);
  if (!t) return;
  t->SetScale(AScale);
  // 2. The checker's suggestions for the word at the caret, then the item that adds the word.
  const String word = WordAtCursor();
  std::vector<String> suggestions;
  if (LiveSpellChecker) suggestions = LiveSpellChecker->Suggest(word, u"");
  t->AddSpellingItems(word, suggestions);
  SpellToolbar = t.release();
  // 3. Solid, its top-left at the point.
  auto* tb = static_cast<THtEditorToolbar*>(SpellToolbar);
  const TPoint p = ClientToScreen(TPoint{X, Y});
  tb->Show(p.X, p.Y, nullptr);
  tb->SetWindowAlpha(255);
}

void THtmlEditor::ShowSpellcheckerSuggestions() {
  if (!fSpellChecking || !LiveSpellChecker) return;
  THtLineBlock* run = CurrentRun(false);
  THtDocument* d = Doc();
  // A block laid out again since its last paint has lost its marks until the next paint: it is checked now.
  if (auto* c = run && run->E ? dynamic_cast<TElement*>(run->E->Container) : nullptr;
      c && !c->Flags.Contains(efSpellChecked))
    c->ProcessSpellcheck();
  if (!run || !d || !run->Flags.Contains(trfSpellIncorrect)) {
    HideAllToolbars();
    return;
  }
  // 3 pixels under the word's bottom-left corner in client pixels, never above the client area. The view's own
  // offsets place it: the document keeps those of its last paint, and a smooth scroll ends before the paint of its
  // last step.
  const TRectF r = run->RealRect();
  const Integer x = ScaleToDevice(static_cast<Single>(std::lround(r.Left))) - OffsetX;
  const Integer y = ScaleToDevice(static_cast<Single>(std::lround(r.Bottom))) - OffsetY;
  ShowSpellToolbar(x, std::max(0, y + 3), 1.0f);
}

void THtmlEditor::ShowNextMisspelledWord() {
  HideAllToolbars();
  if (!fCurrent) CaretStart();
  THtLineBlock* b = CurrentRun(false);
  if (!b) return;
  for (b = b->NextVisible(); b; b = b->NextVisible()) {
    if (!b->IsText()) continue;
    // A container not checked yet (never painted: below the view) is checked now.
    if (auto* c = dynamic_cast<TElement*>(b->E ? b->E->Container : nullptr); c && !c->Flags.Contains(efSpellChecked))
      c->ProcessSpellcheck();
    if (b->Flags.Contains(trfSpellIncorrect)) break;
  }
  if (!b) return;
  (void)CarettoElement(b->E, b->Start, true, false);
  SelectWordAtCursor();
  // The suggestions wait for the scroll that centres the word to end (EndSmoothScroll).
  FShowSpellCheckerAfterScroll = true;
  ScrollSelectionIntoCenter();
  // No scroll started (nothing to lay out the selection with): the suggestions come now, not at some later scroll.
  if (FShowSpellCheckerAfterScroll && !InSmoothScroll()) {
    FShowSpellCheckerAfterScroll = false;
    ShowSpellcheckerSuggestions();
  }
}


void THtmlEditor::EndSmoothScroll() {
  THtPanel::EndSmoothScroll();
  if (FShowSpellCheckerAfterScroll) {
    ShowSpellcheckerSuggestions();
    FShowSpellCheckerAfterScroll = false;
  }
}

}  // namespace ht
