// Input methods: the window's input-method context composes characters that need more than one key. Outside a
// composition its results are typed as keys, through the key map. While a composition shows text, a placeholder EM
// SPACE stands at the caret (the text runs make room for the composed character); a result inside a composition
// takes the placeholder's place, and the end of the composition removes a placeholder still left.
#include <algorithm>

#include "document/document.h"
#include "editor/html_editor.h"
#include "layout/text_element.h"
#include "platform/ui/input_method.h"
#include "platform/ui/key_translation.h"

namespace ht {

namespace {

constexpr Char kImePlaceholder = 0x2003;
constexpr Char kNoBreakSpace = 0x00A0;

// The placeholder at the caret of T (content position CharPos).
Boolean PlaceholderAt(TTextElement* T, Integer CharPos) {
  return T && CharPos >= 1 && static_cast<size_t>(CharPos) <= T->Text.size() &&
         T->Text[static_cast<size_t>(CharPos - 1)] == kImePlaceholder;
}

}  // namespace

void THtmlEditor::CreateInputMethod() {
  FInputMethod = std::make_unique<THtInputMethod>(*this);
  FInputMethod->OnPreeditStart = [this] { WMIMEStartComposition(); };
  FInputMethod->OnPreeditChanged = [this](const String& Text) { WMIMEComposition(Text); };
  FInputMethod->OnCommit = [this](const String& Text) { ImeCommit(Text); };
  FInputMethod->OnPreeditEnd = [this] { WMIMEEndComposition(); };
}

void THtmlEditor::UpdateCompositionWindow() {
  if (!FInputMethod) return;
  FInputMethod->SetCursorLocation(ScaleToDevice(static_cast<Single>(Caret.X)), ScaleToDevice(static_cast<Single>(Caret.Y)),
                                  1, ScaleToDevice(static_cast<Single>(Caret.Height)));
}

void THtmlEditor::WMIMEStartComposition() {
  fComposing = true;
  ShowSystemCaret(false);
  UpdateCompositionWindow();
}

void THtmlEditor::WMIMEComposition(const String& Preedit) {
  if (fOnImePreedit) fOnImePreedit(Preedit);
  if (Preedit.empty() || GetReadOnly() || !fCurrent || !CanEditElement(fCurrent)) return;
  // The placeholder is typed once; the caret stays in front of it.
  TTextElement* t = CurrentIsText() && !fCurrent->IsLineBreak() ? CurrentText() : nullptr;
  if (PlaceholderAt(t, Caret.CurrentChar)) return;
  AddChar(kImePlaceholder);
  if (CurrentIsText() && PlaceholderAt(CurrentText(), Caret.CurrentChar - 1)) Caret.CurrentChar -= 1;
  Refresh(true);
  ShowSystemCaret(false);
  UpdateCompositionWindow();
}

void THtmlEditor::ImeCommit(const String& Text) {
  if (fComposing || (CurrentIsText() && PlaceholderAt(CurrentText(), Caret.CurrentChar))) {
    WMIMEResult(Text);
    return;
  }
  // Outside a composition a result is typed as keys, through the key map as every typed character is: the result
  // of a key the method read is that key's stroke (its key down, then one key press per UTF-16 unit, a pair as its
  // two units); a result of no key is its key presses alone.
  const String typed = Text.substr(0, Text.find(Char(0)));
  if (typed.empty()) return;
  THtKeyStroke stroke;
  if (FInputMethod && FInputMethod->TakeKeyStroke(stroke)) {
    (void)DeliverKeyStroke(*this, stroke, &typed);
  } else {
    for (Char c : typed) {
      Char key = c;
      KeyPress(key);
    }
  }
  UpdateCompositionWindow();
}

void THtmlEditor::WMIMEResult(const String& Result) {
  const String r = Result.substr(0, Result.find(Char(0)));
  if (GetReadOnly() || r.empty()) return;
  if (!fCurrent) CaretEnd();
  // Protected text and template fields take no result, as they take no key.
  if (!fCurrent || !CanEditElement(fCurrent)) return;
  TTextElement* t = CurrentIsText() ? CurrentText() : nullptr;
  if (!t || t->IsLineBreak()) {
    // On a line break or an object the result is typed in one piece beside it.
    DocChanged(fCurrent->Parent(), eopOther, true);
    AddString(r);
  } else {
    for (TElement* p = t->Parent(); p; p = p->Parent())
      if (p->Tag() == u"xtemplate") return;
    DocChanged(t->Parent(), eopTyping, true);
    String content = t->Text;
    const Integer pos = Caret.CurrentChar;
    if (PlaceholderAt(t, pos))
      content.replace(static_cast<size_t>(pos - 1), 1, r);
    else
      content.insert(std::min(static_cast<size_t>(std::max<Integer>(pos - 1, 0)), content.size()), r);
    t->SetAndPrepareContent(content);
    Caret.CurrentChar = pos + static_cast<Integer>(r.size());
    SetModified(true);
  }
  Refresh(true);
  UpdateCompositionWindow();
}

void THtmlEditor::EndCompositionOnFocusLoss() {
  if (!fComposing) return;
  // The composition's placeholder is part of the document: left there, it would be saved or sent with it. The
  // method drops its composition (and reports the end when it does); whatever it left open ends here.
  if (FInputMethod) FInputMethod->Reset();
  if (fComposing) WMIMEEndComposition();
}

void THtmlEditor::WMIMEEndComposition() {
  fComposing = false;
  TTextElement* t = CurrentIsText() && !fCurrent->IsLineBreak() ? CurrentText() : nullptr;
  if (PlaceholderAt(t, Caret.CurrentChar)) {
    String content = t->Text;
    content.erase(static_cast<size_t>(Caret.CurrentChar - 1), 1);
    // A run left empty keeps a visible place for the caret.
    if (content.empty()) content = String(1, kNoBreakSpace);
    t->SetAndPrepareContent(content);
    Refresh(true);
  }
  ShowSystemCaret(true);
}

}  // namespace ht
