// Finding and replacing text through the document's selection, and THtPanel's find and replace dialogs over it.
#include "viewer/viewer_panel_find.h"

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "layout/element.h"
#include "layout/text_element.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/unicode_categories.h"
#include "platform/ui/dialogs/find_dialog.h"
#include "viewer/viewer_panel.h"

namespace ht {

// ---- Searching --------------------------------------------------------------------------------------------------

namespace {

// The code point that ends just before the 0-based index I, or 0 at the start.
char32_t CodePointBefore(StringView T, size_t I) {
  if (I == 0 || I > T.size()) return 0;
  const Char c = T[I - 1];
  if (IsLowSurrogate(c) && I >= 2 && IsHighSurrogate(T[I - 2]))
    return 0x10000 + ((static_cast<char32_t>(T[I - 2]) - 0xD800) << 10) + (c - 0xDC00);
  return c;
}

// The code point that starts at the 0-based index I, or 0 past the end.
char32_t CodePointAt(StringView T, size_t I) {
  if (I >= T.size()) return 0;
  const Char c = T[I];
  if (IsHighSurrogate(c) && I + 1 < T.size() && IsLowSurrogate(T[I + 1]))
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (T[I + 1] - 0xDC00);
  return c;
}

struct TSearchPoint {
  TElement* E = nullptr;
  Integer Pos = 1;
};

// Where a search goes on from: past the selection's end (down) or before its start (up); without a selection the
// top of the document (down) or the end of its last element (up).
TSearchPoint SearchStart(THtDocument& Doc, Boolean Down) {
  TDocSelection* sel = Doc.Selection.get();
  if (sel && !sel->Empty()) {
    if (Down) return TSearchPoint{sel->RealEndElement(), sel->RealEndPos()};
    // A search up finds hits that end at or before the position: the one before the start, so that the selected
    // hit is not found again.
    return TSearchPoint{sel->RealStartElement(), sel->RealStartPos() - 1};
  }
  if (Down) return TSearchPoint{&Doc, 1};
  TElement* last = Doc.LastDescendant();
  const TTextElement* t = AsTextElement(last);
  return TSearchPoint{last, t ? static_cast<Integer>(t->Text.size()) : 1};
}

// The next hit from At (its element; At.Pos becomes the hit's position), whole-word hits only when asked; nil when
// there is none.
TElement* FindHit(THtDocument& Doc, const String& Text, TSearchPoint& At, Boolean Down, Boolean MatchCase,
                  Boolean WholeWord) {
  const Integer len = static_cast<Integer>(Text.size());
  for (;;) {
    TElement* hit = Doc.FindText(Text, At.Pos, At.E, Down, MatchCase);
    if (!hit) return nullptr;
    const TTextElement* t = AsTextElement(hit);
    if (!WholeWord || !t || IsWholeWordHit(t->Text, At.Pos, len)) return hit;
    // Part of a longer word: the search goes on from inside this hit, past its first character (down) or before
    // its last one (up), so that it never finds the same hit again (a one-character text included) but still finds
    // a whole word that overlaps it ("1.1.1" in "x1.1.1.1").
    At.E = hit;
    At.Pos = Down ? At.Pos + 1 : At.Pos + len - 2;
  }
}

void SelectHit(THtDocument& Doc, TElement* E, Integer Pos, Integer Length) {
  TDocSelection& sel = *Doc.Selection;
  sel.SetStartElement(E);
  sel.SetEndElement(E);
  sel.StartPos = Pos;
  sel.EndPos = Pos + Length;
  Doc.NeedRepaint = true;
}

Boolean SameFound(const String& A, const String& B, Boolean MatchCase) {
  return MatchCase ? A == B : AnsiLowerCase(A) == AnsiLowerCase(B);
}

// Sets the selected hit's text to Replacement and answers the change of its element's text length; Changed tells
// whether the text changed at all.
Integer ReplaceSelected(THtDocument& Doc, TTextElement* T, const String& Replacement, Boolean& Changed) {
  const String before = T->Text;
  Doc.Selection->SetText(Replacement);
  Changed = T->Text != before;
  return static_cast<Integer>(T->Text.size()) - static_cast<Integer>(before.size());
}

}  // namespace

Boolean IsWholeWordHit(StringView Text, Integer Pos, Integer Length) {
  if (Pos < 1 || Length < 0) return false;
  const size_t start = static_cast<size_t>(Pos) - 1;
  if (start > 0 && IsUnicodeLetter(CodePointBefore(Text, start))) return false;
  const size_t end = start + static_cast<size_t>(Length);
  return !(end < Text.size() && IsUnicodeLetter(CodePointAt(Text, end)));
}

TElement* FindNextInDocument(THtDocument& Doc, const String& Text, const THtFindOptions& Options) {
  if (Text.empty() || !Doc.Selection) return nullptr;
  TSearchPoint at = SearchStart(Doc, Options.Down);
  TElement* hit = FindHit(Doc, Text, at, Options.Down, Options.MatchCase, Options.WholeWord);
  if (hit)
    SelectHit(Doc, hit, at.Pos, static_cast<Integer>(Text.size()));
  else
    Doc.Selection->Clear();
  return hit;
}

Boolean ReplaceSelectedHit(THtDocument& Doc, const String& Text, const String& Replacement,
                           const THtFindOptions& Options) {
  if (Text.empty() || !Doc.Selection) return false;
  TDocSelection& sel = *Doc.Selection;
  const Integer len = static_cast<Integer>(Text.size());
  Boolean replaced = false;
  // Only a selection that is a hit is replaced: whatever else the user selected stays as it is.
  TTextElement* t = sel.Empty() ? nullptr : AsTextElement(sel.RealStartElement());
  if (t && sel.RealEndElement() == t) {
    const Integer from = sel.RealStartPos();
    if (from >= 1 && sel.RealEndPos() - from == len && SameFound(Copy(t->Text, from, len), Text, Options.MatchCase) &&
        (!Options.WholeWord || IsWholeWordHit(t->Text, from, len))) {
      Boolean changed = false;
      const Integer delta = ReplaceSelected(Doc, t, Replacement, changed);
      (void)changed;
      // The replacement stays selected, so the next search starts past it (or before it, up).
      SelectHit(Doc, t, from, len + delta);
      replaced = true;
    }
  }
  FindNextInDocument(Doc, Text, Options);
  return replaced;
}

Integer ReplaceAllInDocument(THtDocument& Doc, const String& Text, const String& Replacement,
                             const THtFindOptions& Options) {
  if (Text.empty() || !Doc.Selection) return 0;
  const Integer len = static_cast<Integer>(Text.size());
  // Every hit of the text as it is now: a replacement that holds the search text is never searched again.
  struct THit {
    TTextElement* T;
    Integer Pos;
  };
  std::vector<THit> hits;
  TSearchPoint at{&Doc, 1};
  while (static_cast<Integer>(hits.size()) < kMaxReplaceAll) {
    TTextElement* t = AsTextElement(FindHit(Doc, Text, at, true, Options.MatchCase, Options.WholeWord));
    if (!t) break;
    hits.push_back(THit{t, at.Pos});
    at.E = t;
    at.Pos += len;
  }
  Doc.Selection->Clear();
  if (hits.empty()) return 0;
  // One new text for each element and one layout for the whole document: a layout after every replacement made
  // replacing in a long chat cost hits times its size. The hits of an element come one after the other.
  for (size_t i = 0; i < hits.size();) {
    TTextElement* t = hits[i].T;
    const String old = t->Text;
    String text;
    Integer from = 1;
    for (; i < hits.size() && hits[i].T == t; ++i) {
      text += Copy(old, from, hits[i].Pos - from);
      text += Replacement;
      from = hits[i].Pos + len;
    }
    text += Copy(old, from, static_cast<Integer>(old.size()) - from + 1);
    t->SetAndPrepareContent(text);
  }
  Doc.Refresh();
  return static_cast<Integer>(hits.size());
}

// ---- The panel's dialogs --------------------------------------------------------------------------------------

namespace {

THtFindOptions FindOptionsOf(const TFindDialog& D) {
  const TFindOptions o = D.Options();
  return THtFindOptions{o.Contains(frDown), o.Contains(frMatchCase), o.Contains(frWholeWord)};
}

}  // namespace

void THtPanel::FindDialog(TFindDialog* ADialog) {
  if (!ADialog) {
    if (!fFindDialog) {
      // The owner's, as the panel's other windows; a panel without an owner keeps it itself.
      fFindDialog = new TFindDialog(Owner() ? Owner() : this);
      FreeNotification(fFindDialog);
    }
    ADialog = fFindDialog;
  }
  // The dialog may outlive the panel: its handler then does nothing.
  std::weak_ptr<Boolean> alive = FAlive;
  ADialog->OnFind = [this, alive](TObject* Sender) {
    if (!alive.expired()) FindDialogFind(Sender);
  };
  ADialog->Execute();
}

void THtPanel::ReplaceDialog(TReplaceDialog* ADialog) {
  if (!ADialog) {
    if (!fReplaceDialog) {
      fReplaceDialog = new TReplaceDialog(Owner() ? Owner() : this);
      FreeNotification(fReplaceDialog);
    }
    ADialog = fReplaceDialog;
  }
  std::weak_ptr<Boolean> alive = FAlive;
  ADialog->OnFind = [this, alive](TObject* Sender) {
    if (!alive.expired()) FindDialogFind(Sender);
  };
  ADialog->OnReplace = [this, alive](TObject* Sender) {
    if (!alive.expired()) ReplaceDialogReplace(Sender);
  };
  ADialog->Execute();
}

void THtPanel::FindDialogFind(TObject* Sender) {
  auto* dialog = dynamic_cast<TFindDialog*>(Sender);
  if (!dialog || !FDoc) return;
  const String text = dialog->FindText();
  if (text.empty()) return;
  if (FindNextInDocument(*FDoc, text, FindOptionsOf(*dialog))) ScrollSelectionIntoView();
  Repaint();
}

void THtPanel::ReplaceDialogReplace(TObject* Sender) {
  auto* dialog = dynamic_cast<TReplaceDialog*>(Sender);
  if (!dialog || !FDoc) return;
  const String text = dialog->FindText();
  if (text.empty()) return;
  const THtFindOptions options = FindOptionsOf(*dialog);
  if (dialog->Options().Contains(frReplaceAll)) {
    ReplaceAllInDocument(*FDoc, text, dialog->ReplaceText(), options);
  } else {
    ReplaceSelectedHit(*FDoc, text, dialog->ReplaceText(), options);
    ScrollSelectionIntoView();
  }
  UpdateScrollBars();
  Repaint();
}

}  // namespace ht
