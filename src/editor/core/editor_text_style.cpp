#include "editor/core/editor_text_style.h"

#include <algorithm>
#include <cmath>

#include "base/color_values.h"
#include "base/font_styles.h"
#include "canvas/fonts.h"
#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_history.h"
#include "layout/element_style.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// The nearest ancestor (not E itself) with one of the tags, compared case-sensitively.
TElement* UpTo(TElement* E, std::initializer_list<const char16_t*> Tags) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
    for (const char16_t* t : Tags)
      if (p->Tag() == t) return p;
  return nullptr;
}

// The element's font name: a text element's font face as the font collection found it, else the computed family.
String FontNameOf(TElement* E) {
  if (TTextElement* t = AsTextElement(E))
    if (t->Font) return t->Font->RealName;
  TElementStyle* s = E->Style();
  return s ? s->FontFamily() : String();
}

Boolean SameSingle(Single A, Single B) {
  const Single eps = std::max(1e-4f, 1e-4f * std::min(std::fabs(A), std::fabs(B)));
  return std::fabs(A - B) <= eps;
}

Boolean BlockDisplay(TElement* E) {
  const TElementStyle* s = E->Style();
  if (!s) return false;
  const TDisplayStyle d = s->Display();
  return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex;
}

}  // namespace

void THtEditorTextStyle::SetEditor(THtEditorCore* AEditor) {
  fEditor = AEditor;
  FontSizeValue.fEditor = AEditor;
}

void THtEditorTextStyle::Assign(TElement* E) {
  if (!E) return;
  TElementStyle* s = E->Style();
  if (!s) return;
  TDocSelection* sel = fEditor ? fEditor->Selection() : nullptr;
  const Boolean selected = sel && !sel->Empty();
  const THtFontStyles ts = s->TextStyle();
  fBold = ts.Contains(hfsBold);
  fItalic = ts.Contains(hfsItalic);
  fUnderline = ts.Contains(hfsUnderline);
  fStrikeout = ts.Contains(hfsStrikeOut);
  fColor = s->TextColor();
  fBgColor = E->BackgroundColor();
  fFontName = FontNameOf(E);
  if (selected && sel->SelectedFontCount() > 1) fFontName.clear();
  // The border of the block around the caret or the selection.
  TElement* b = nullptr;
  if (selected)
    b = sel->TopElement();
  else if (Is<TTextElement>(E) || !BlockDisplay(E))
    b = static_cast<TElement*>(E->NearestBlockParent());
  else
    b = E;
  if (!b || (E->Document && b == E->Document->Body())) b = E;
  if (TElementStyle* bs = b->Style()) {
    if (bs->BorderTopStyle() != lsNone)
      fBorderColor = bs->BorderTopColor();
    else if (bs->BorderRightStyle() != lsNone)
      fBorderColor = bs->BorderRightColor();
    else if (bs->BorderBottomStyle() != lsNone)
      fBorderColor = bs->BorderBottomColor();
    else
      fBorderColor = bs->BorderLeftColor();
  }
  // Absolute units are kept; relative ones become pixels.
  TMeasure size = s->FontSize();
  switch (size.MUnit()) {
    case muPX: case muIN: case muMM: case muPt: case muCM: case muEX: case muPC:
      fFontSize = size;
      break;
    default: {
      const Single px = size.ToPixels();
      fFontSize = size;
      fFontSize.SetPixels(px);
      break;
    }
  }
  fSubscript = s->VerticalAlign() == vaSub;
  fSuperscript = s->VerticalAlign() == vaSuper;
  fTextTransform = s->TextTransform();
  fParaAlign = s->TextAlign();
  if (E->IsReplacedElement() && E->OwnsStyle()) {
    if (s->Float() == fLeft) fParaAlign = thLeft;
    if (s->Float() == fRight) fParaAlign = thRight;
  }
  TElement* list = UpTo(E, {u"ul", u"ol"});
  fOrderedList = list && list->Tag() == u"ol";
  fUnorderedList = list && list->Tag() == u"ul";
  TElement* p = UpTo(E, {u"p"});
  if (!p) p = static_cast<TElement*>(E->NearestBlockParent());
  fLeftMargin.clear();
  if (p && p->Style()) {
    TMeasure m = p->Style()->MarginLeft();
    if (m.ToPixels() != 0) fLeftMargin = m.AsString();
  }
  TElement* cell = UpTo(E, {u"td", u"th"});
  fVAlign = cell && cell->Style() ? cell->Style()->VerticalAlign() : vaTop;
  fStyleChanged = false;
}

void THtEditorTextStyle::Assign(const THtEditorTextStyle& TS) {
  THtEditorCore* editor = fEditor;
  const Boolean changed = fStyleChanged;
  const THtFontSize fs = FontSizeValue;
  *this = TS;
  fEditor = editor;
  fStyleChanged = changed;
  FontSizeValue = fs;
}

Boolean THtEditorTextStyle::Same(TElement* E) {
  if (!E || !E->Style()) return false;
  TElementStyle* s = E->Style();
  const THtFontStyles ts = s->TextStyle();
  if (fBold != ts.Contains(hfsBold) || fItalic != ts.Contains(hfsItalic) || fUnderline != ts.Contains(hfsUnderline) ||
      fStrikeout != ts.Contains(hfsStrikeOut))
    return false;
  if (fColor != s->TextColor()) return false;
  if (fBgColor != E->BackgroundColor()) return false;
  if (static_cast<Integer>(Round(FontSizePixels())) != s->FontSize().ToIntPixels()) return false;
  if (fSubscript != (s->VerticalAlign() == vaSub) || fSuperscript != (s->VerticalAlign() == vaSuper)) return false;
  if (fTextTransform != s->TextTransform()) return false;
  return SameText(fFontName, FontNameOf(E));
}

Single THtEditorTextStyle::FontSizePixels() {
  TMeasure m = fFontSize;
  return m.ToPixels();
}

Single THtEditorTextStyle::GetFontSizeValue(TMeasureUnit AUnit) {
  TElement* cur = fEditor ? fEditor->Current() : nullptr;
  if (!cur || !cur->Style()) throw EHtmlEditorException(u"Editor selection is empty");
  TMeasure f = cur->Style()->FontSize();
  if (f.MUnit() == AUnit) return f.Value();
  const Single px = f.ToPixels();
  THtDocument* doc = cur->Document;
  const Single dpi = doc && doc->Surface ? static_cast<Single>(doc->DPI()) : 96.0f;
  switch (AUnit) {
    case muPercent:
      return f.Parent && *f.Parent != 0 ? static_cast<Single>(RoundHalfAway(px * 100 / *f.Parent)) : 0;
    case muIN: return px / dpi;
    case muMM: return px * 25.4f / dpi;
    case muPt: return px * 72 / dpi;
    case muCM: return px * 2.54f / dpi;
    case muEM: {
      TElement* parent = cur->Parent();
      if (parent && parent->Style() && parent->Style() != cur->Style()) {
        const Single ppx = parent->Style()->FontSize().ToPixels();
        if (ppx != 0) return px / ppx;
      }
      return static_cast<Single>(Round(px));
    }
    case muEX: return px / 11;
    case muPC: return px * 6 / dpi;
    case muREM: {
      const Single root = doc ? doc->DefaultFontSize : 16;
      return root != 0 ? static_cast<Single>(RoundHalfAway(px / root)) : 0;
    }
    // A viewport without a size answers 0 rather than dividing by it.
    case muVW: {
      const Single w = doc ? static_cast<Single>(doc->ClientWidth) : 0;
      return w != 0 ? static_cast<Single>(RoundHalfAway(px * 100 / w)) : 0;
    }
    case muVH: {
      const Single h = doc ? static_cast<Single>(doc->ClientHeight) : 0;
      return h != 0 ? static_cast<Single>(RoundHalfAway(px * 100 / h)) : 0;
    }
    default: return px;
  }
}

Boolean THtEditorTextStyle::IsUniformFontSize() {
  TDocSelection* sel = fEditor ? fEditor->Selection() : nullptr;
  if (!sel || sel->Empty()) return true;
  TElement* start = sel->RealStartElement();
  TElement* end = sel->RealEndElement();
  if (!start || !end || !start->Style()) return true;
  const Single px = start->Style()->FontSize().ToPixels();
  for (TElement* e = start; e; e = e->NextElement()) {
    if (Is<TTextElement>(e) && e->Style() && !SameSingle(e->Style()->FontSize().ToPixels(), px)) return false;
    if (e == end) break;
  }
  return true;
}

void THtEditorTextStyle::Changed() {
  if (fEditor) fEditor->DoCaretMoved();
}

}  // namespace ht

// ---- The change protocol --------------------------------------------------------------------------------------------

namespace ht {

Boolean THtEditorTextStyle::StartUpdate(Boolean SelectWord) {
  THtEditorCore* ed = fEditor;
  TElement* cur = ed ? ed->Current() : nullptr;
  // 1. Nothing current: the value waits.
  if (!cur) {
    if (SelectWord) fStyleChanged = true;
    return false;
  }
  // 2. Caret updates suspended; the selection forwards.
  ed->DisableCaret();
  TDocSelection* sel = ed->Selection();
  if (sel && sel->Inverted()) sel->Invert();
  selempty = !sel || sel->Empty();
  // 3. The word at the caret.
  Boolean result = true;
  if (SelectWord && cur->IsLineElement()) {
    if (selempty) ed->SelectWordAtCursor();
    result = sel && !sel->Empty();
  }
  // 4. An inline object is formatted whole.
  if (!result && sel && cur->IsLineElement() && !Is<TTextElement>(cur)) {
    sel->SetStartElement(cur);
    sel->StartPos = 1;
    sel->SetEndElement(cur);
    sel->EndPos = 2;
    result = true;
  }
  // 5. One undo snapshot; or the value waits for typing.
  if (result) {
    if (!cur->IsLineElement())
      ed->DocChanged(cur, eopOther, true);
    else if (SelectWord && sel && !sel->Empty())
      ed->DocChanged(sel->TopElement(), eopOther, true);
  } else {
    ed->EnableCaret();
    if (SelectWord) fStyleChanged = true;
  }
  // 6. The selection kept.
  if (sel) sel->SaveSelection();
  return result;
}

void THtEditorTextStyle::EndUpdate() {
  THtEditorCore* ed = fEditor;
  if (!ed) return;
  TDocSelection* sel = ed->Selection();
  if (selempty) {
    if (sel) sel->Clear();
    ed->ShiftElement = nullptr;
  } else if (sel) {
    sel->RestoreSelection();
  }
  // The caret is put back while updates are still suspended: the styles keep the value just set.
  ed->UpdateCaret();
  ed->EnableCaret();
  ed->SetModified(true);
}

template <class F>
Boolean THtEditorTextStyle::Update(F Apply) {
  if (!StartUpdate(true)) {
    Changed();
    return false;
  }
  try {
    Apply(fEditor->Current());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  // The caret came back with its updates suspended (so that the value just set stays), which tells no one: the
  // editor's toolbars and subscribers learn of the new style here, as they do of one left waiting.
  Changed();
  return true;
}

// ---- Setters --------------------------------------------------------------------------------------------------------

Boolean THtEditorTextStyle::SetFlag(Boolean& Field, Boolean Value, const char16_t* Tag, const char16_t* Css,
                                    const char16_t* Prop) {
  if (Field == Value) return false;
  Field = Value;
  return Update([&](TElement* cur) {
    if (cur->IsLineElement()) {
      if (Value)
        fEditor->TagSelection(Tag, String());
      else
        fEditor->UntagSelection(Tag, String());
    } else {
      // The style attribute is rewritten both ways, so that saved, sent and undo HTML lose what the screen lost.
      if (Value)
        cur->AddCSS(Css, true);
      else
        cur->ClearCSS(Prop, true);
      fEditor->Refresh(true);
    }
  });
}

void THtEditorTextStyle::SetBold(Boolean Value) {
  // Applied (not waiting): the computed weight says whether the text came out bold.
  if (!SetFlag(fBold, Value, u"b", u"font-weight: bold;", u"font-weight")) return;
  if (TElement* cur = fEditor ? fEditor->Current() : nullptr)
    if (TElementStyle* s = cur->Style()) fBold = s->TextStyle().Contains(hfsBold);
}

void THtEditorTextStyle::SetItalic(Boolean Value) {
  SetFlag(fItalic, Value, u"i", u"font-style: italic;", u"font-style");
}

void THtEditorTextStyle::SetUnderline(Boolean Value) {
  SetFlag(fUnderline, Value, u"u", u"text-decoration: underline;", u"text-decoration");
}

void THtEditorTextStyle::SetStrikeout(Boolean Value) {
  SetFlag(fStrikeout, Value, u"s", u"text-decoration: line-through;", u"text-decoration");
}

void THtEditorTextStyle::SetLowerOrRaised(Boolean& Field, Boolean Value, const char16_t* Tag,
                                          const char16_t* Other) {
  if (Field == Value) return;
  Field = Value;
  THtEditorState* const before = fEditor && fEditor->History ? fEditor->History->Last() : nullptr;
  Update([&](TElement* cur) {
    if (Value) {
      fEditor->UntagSelection(Other, String());
      fEditor->TagSelection(Tag, String());
      return;
    }
    TElement* S = UpTo(cur, {Tag});
    if (!S || !S->Parent()) {
      fEditor->UntagSelection(Tag, String());
      return;
    }
    TElement* parent = S->Parent();
    // The element goes from its parent, which the change's own snapshot (of the selection) need not hold: that
    // snapshot gives way to one of the parent, so that the click stays one undo step.
    if (fEditor->History && fEditor->History->Last() != before) fEditor->History->DeleteLastState();
    fEditor->DocChanged(parent, eopOther, true);
    // With attributes it stays as a span; without, its content takes its place.
    if (S->Attributes() && S->Attributes()->Count() > 0) {
      S->SetTag(u"span");
    } else {
      while (S->Count() > 0) parent->InsertBefore(S, AsElement(S->GetNode(0)));
      parent->DeleteChild(S);
    }
    fEditor->Refresh(true);
  });
}

void THtEditorTextStyle::SetSubscript(Boolean Value) { SetLowerOrRaised(fSubscript, Value, u"sub", u"sup"); }

void THtEditorTextStyle::SetSuperscript(Boolean Value) { SetLowerOrRaised(fSuperscript, Value, u"sup", u"sub"); }

void THtEditorTextStyle::SetColor(Cardinal Value) {
  if (fColor == Value) return;
  fColor = Value;
  const String css = u"color: " + ARGBToHtmlColor(Value);
  Update([&](TElement* cur) {
    if (cur->IsLineElement()) {
      if (TDocSelection* sel = fEditor->Selection(); sel && !sel->Empty())
        fEditor->TagSelection(u"span", StyleAttribute(css));
    } else {
      cur->AddCSS(css + u";", true);
      fEditor->Refresh(true);
    }
  });
}

void THtEditorTextStyle::SetBgColor(Cardinal Value) {
  if (fBgColor == Value) return;
  fBgColor = Value;
  const String css = u"background-color: " + ARGBToHtmlColor(Value);
  Update([&](TElement*) {
    TDocSelection* sel = fEditor->Selection();
    if (sel && sel->CellMode)
      fEditor->ApplyCellCSS(css + u";");
    else
      fEditor->TagSelection(u"span", StyleAttribute(css));
  });
}

void THtEditorTextStyle::SetFontName(const String& Value) {
  if (fFontName == Value) return;
  fFontName = Value;
  // The one quoting routine: no name can end the CSS string or the attribute around it.
  const String css = u"font-family: " + CssQuotedFontName(Value);
  Update([&](TElement* cur) {
    if (cur->IsLineElement()) {
      fEditor->TagSelection(u"span", StyleAttribute(css));
    } else {
      cur->AddCSS(css + u";", true);
      fEditor->Refresh(true);
    }
  });
}

void THtEditorTextStyle::SetTextTransform(TCSSTextTransform Value) {
  if (fTextTransform == Value) return;
  fTextTransform = Value;
  Update([&](TElement*) {
    // The CSS keywords, which every program showing a sent message reads.
    switch (Value) {
      case cttLowerCase: fEditor->TagSelection(u"span", StyleAttribute(u"text-transform: lowercase")); break;
      case cttUpperCase: fEditor->TagSelection(u"span", StyleAttribute(u"text-transform: uppercase")); break;
      case cttCapitalize: fEditor->TagSelection(u"span", StyleAttribute(u"text-transform: capitalize")); break;
      default: fEditor->SetSelectionCSS(u"text-transform: none"); break;
    }
  });
}

void THtEditorTextStyle::SetFontSizeValue(Single Value, TMeasureUnit AUnit) {
  TElement* cur = fEditor ? fEditor->Current() : nullptr;
  // 1. The size the whole selection already has: nothing to do.
  if (cur && cur->Style()) {
    TMeasure f = cur->Style()->FontSize();
    if (f.MUnit() == AUnit && SameSingle(f.Value(), Value) && IsUniformFontSize()) return;
  }
  // 2. The new size, written as CSS.
  fFontSize = TMeasure();
  fFontSize.SetValue(Value);
  fFontSize.SetAuto(false);
  fFontSize.FMUnit = AUnit;
  const String s = fFontSize.AsString();
  // 3. Applied to the selection or the word at the caret, else waiting.
  if (StartUpdate(true)) {
    try {
      fEditor->SetSelectionCSS(u"font-size:" + s + u";");
    } catch (...) {
      EndUpdate();
      Changed();
      throw;
    }
    EndUpdate();
  }
  Changed();
}

void THtEditorTextStyle::ClearCSS(const String& PropName) {
  TElement* cur = fEditor ? fEditor->Current() : nullptr;
  if (!cur) return;
  fEditor->DocChanged(cur, eopOther, true);
  for (TElement* e = cur->NextElement(); e && ElementInside(e, cur); e = e->NextElement())
    if (e->SelfStyleSheet || !e->SelfStyle().empty()) e->ClearCSS(PropName, true);
}

}  // namespace ht
