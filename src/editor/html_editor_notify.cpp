// THtmlEditor: the caret notification, subscribers, the two spelling decisions, and the toolbar hooks that stay
// empty until the editing tools bring the toolbars and the equation editor.
#include "base/object_list.h"
#include "document/document.h"
#include "editor/html_editor.h"
#include "markup/editor_services.h"

namespace ht {

void THtmlEditor::DoCaretMoved() {
  if (fOnCaretMoved) fOnCaretMoved(this);
  // Subscribers in list order; one may unsubscribe itself while it is told.
  if (Subscribers)
    for (Integer i = 0; i < Subscribers->Count(); ++i)
      if (auto* notify = dynamic_cast<IHtEditNotify*>(Subscribers->Get(i))) notify->OnCaretMoved(this);
  // The docked context toolbar comes with the toolbars.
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

void THtmlEditor::ShowSelectionToolbar(Integer, Integer, Single) {}
void THtmlEditor::ShowSpellToolbar(Integer, Integer, Single) {}
void THtmlEditor::ShowMathEditor(TElement*) {}

void THtmlEditor::HideAllToolbars() {
  // The selection and spelling toolbars arrive with the editing tools; none is showing before.
}

void THtmlEditor::FinalizeEditing() {
  HideAllToolbars();
  // Open equation editing is written back here once the equation editor exists.
}

void THtmlEditor::ShowSpellcheckerSuggestions() {
  if (!fSpellChecking || !LiveSpellChecker) return;
  HideAllToolbars();
}

void THtmlEditor::DoBeforeBeginScene(TObject*, THtCanvasScene&) {
  // The docked context toolbar's band joins the scene's update rectangles once the toolbar exists.
}

void THtmlEditor::DoBeforeEndScene(TObject*, THtCanvasScene&) {
  // First the docked context toolbar's band (with the toolbars), then the proposed word's tail.
  PaintPredictedTail();
}

Integer THtmlEditor::GetViewportHeight() { return THtPanel::GetViewportHeight(); }

Integer THtmlEditor::GetContentHeight() { return THtPanel::GetContentHeight(); }

void THtmlEditor::EndSmoothScroll() {
  THtPanel::EndSmoothScroll();
  if (FShowSpellCheckerAfterScroll) {
    ShowSpellcheckerSuggestions();
    FShowSpellCheckerAfterScroll = false;
  }
}

}  // namespace ht
