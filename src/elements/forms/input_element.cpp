// The input element without what depends on the kind of native control (input_element_controls.cpp): the type,
// check boxes and radio groups, validity, layout, painting, the pointer, placement of the control and its events.
#include "elements/forms/input_element.h"

#include <cmath>

#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "canvas/text_runs.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/html_global.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "layout/paint_walk.h"
#include "markup/attributes.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls.h"

namespace ht {

HT_DEFINE_CLASS(TInputElement)

void RegisterInputElementClass() { RegisterElementClass(u"input", TInputElement::ClassRef()); }

namespace {

// A "size" value that is a plain positive number ("20", "7.5"). Anything else (units, signs, declarations) sets no
// width: the value is written into CSS text, and markup from outside must not add declarations through it.
Boolean PlainNumber(StringView S) {
  Boolean digit = false, point = false;
  for (Char c : S) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

Boolean DeclaresAppearance(const TBaseElementStyle* S) {
  return S->PropertySet[static_cast<size_t>(cspAppearance)];
}

TRect Rounded(const TRectF& R) {
  return TRect{RoundFinitePx(R.Left), RoundFinitePx(R.Top), RoundFinitePx(R.Right), RoundFinitePx(R.Bottom)};
}

}  // namespace

// ---- Type -----------------------------------------------------------------------------------------------------------

void TInputElement::DeriveInputType() {
  const String type = LowerCase(GetAttribute(u"type"));
  if (type == u"check" || type == u"checkbox") {
    InputType = itCheck;
  } else if (type == u"radio") {
    InputType = itRadio;
  } else if (type == u"button" || type == u"submit" || type == u"reset" || type == u"color") {
    InputType = itButton;
    String caption = GetAttribute(u"value");
    if (caption.empty()) {
      if (type == u"submit")
        caption = u"Submit";
      else if (type == u"reset")
        caption = u"Reset";
    }
    StoreContent(this, caption);
  } else {
    // "text", "email", "tel", "password", "number", "date", "time", and anything unknown or absent.
    InputType = itText;
  }
}

void TInputElement::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  DeriveInputType();
  if (Param == u"checked") {
    if (InputType != itRadio) InputType = itCheck;
    Flags.Include(efChecked);
    (void)ApplyOwnPseudoClass(pcChecked, true);
  } else if (Param == u"disabled") {
    FDisabled = true;
  } else if (Param == u"size") {
    const String size = Trim(Value);
    if (PlainNumber(size)) AddVirtualCSS(u"width: " + size + u"em");
  } else if (Param == u"value") {
    SetValue(Value);
  }
  // A control made for another type goes: the next box pass makes the one the new type needs, or none for a box
  // the canvas draws. What was typed is in "value" already, and the new control starts from it.
  if (FControl && (InputType != itText || GetAttribute(u"type") != FControlType)) DropControl(false);
}

Boolean TInputElement::ApplyOwnPseudoClass(TCSSPseudoClass PClass, Boolean Add) {
  if (!OwnsStyle() || !Style()) return false;
  return Style()->ApplyPseudoClass(PClass, Add);
}

// ---- Checked state and radio groups -----------------------------------------------------------------------------------

Boolean TInputElement::GetChecked() const { return Flags.Contains(efChecked); }

std::vector<TElement*> TInputElement::RadioGroupOthers() {
  std::vector<TElement*> out;
  // The name is compared as it stands: no query text is built from it, so quotes or brackets in a name neither
  // break the lookup nor reach other inputs.
  const String name = GetAttribute(u"name");
  if (name.empty() || !Document) return out;
  for (TElement* e = Document; e; e = e->NextElement()) {
    if (e == this || !Is<TInputElement>(e)) continue;
    auto* input = static_cast<TInputElement*>(e);
    if (input->GetChecked() && input->HasAttribute(u"name") && input->GetAttribute(u"name") == name)
      out.push_back(e);
  }
  return out;
}

void TInputElement::SetChecked(Boolean Value) {
  if (Value) {
    Flags.Include(efChecked);
    SetAttr(u"checked", u"true");
  } else {
    Flags.Exclude(efChecked);
    if (THtAttributes* attrs = Attributes()) attrs->ClearAttr(u"checked");
  }
  (void)ApplyOwnPseudoClass(pcChecked, Value);
  THtDocument* doc = Document;
  if (Value && InputType == itRadio && doc) {
    const std::vector<TElement*> others = RadioGroupOthers();
    // Each of them fires its own change, whose script may free any element: those already gone are skipped, and
    // this one ends here when it went too.
    const Boolean alive = doc->RunForElement(this, [&] {
      doc->ForEachLive(others, [](TElement* e) { static_cast<TInputElement*>(e)->SetChecked(false); });
    });
    if (!alive) return;
  }
  ControlChange(this);
}

// ---- Control events -------------------------------------------------------------------------------------------------

void TInputElement::ControlChange(TObject*) {
  THtDocument* doc = Document;
  if (!doc) return;
  if (!doc->RunForElement(this, [&] { RunImmediateEvent(u"change"); })) return;
  StyleChanged(true);
  if (InputType == itText) SetAttr(u"value", GetValue());
  doc->Repaint();
}

void TInputElement::ControlEnter(TObject*) {
  THtDocument* doc = Document;
  if (!doc) return;
  (void)ApplyOwnPseudoClass(pcFocus, true);
  for (TElement* p = Parent(); p; p = p->Parent()) p->SetPseudoClass(pcFocusWithin, true, false);
  doc->Repaint();
  RunImmediateEvent(u"focus");
}

void TInputElement::ControlExit(TObject*) {
  THtDocument* doc = Document;
  if (!doc) return;
  (void)ApplyOwnPseudoClass(pcFocus, false);
  for (TElement* p = Parent(); p; p = p->Parent()) p->SetPseudoClass(pcFocusWithin, false, false);
  doc->Repaint();
  RunImmediateEvent(u"blur");
}

void TInputElement::ControlMouseMove(TObject*, TShiftState Shift, Integer X, Integer Y) {
  // Hover and the cursor go on over the control as over the element. The document takes viewport pixels, and the
  // control sits on the host at viewport pixels: its own point is moved by its place (the page position would be
  // off by the scroll offsets and the zoom).
  if (Document && FControl) Document->OnMouseMove(FControl->Left() + X, FControl->Top() + Y, Shift);
}

// ---- Style ----------------------------------------------------------------------------------------------------------

void TInputElement::StyleChanged(Boolean ForceRecalc) {
  inherited::StyleChanged(ForceRecalc);
  if (InputType != itText && Document) Document->NeedRepaint = true;
}

Boolean TInputElement::CalcStyle(TCSSStyleSheet* Styles) {
  TElementStyle* s = OwnsStyle() ? Style() : nullptr;
  if (InputType == itText && s) {
    // Set directly: the style pass that follows reads them, and telling the style of a change now would only ask
    // for another pass.
    Boolean valid = true;
    if (HasAttribute(u"required")) valid = !GetValue().empty();
    if (valid) {
      s->CurrentPC.Include(pcValid);
      s->CurrentPC.Exclude(pcInvalid);
    } else {
      s->CurrentPC.Include(pcInvalid);
      s->CurrentPC.Exclude(pcValid);
    }
  }
  Boolean result = inherited::CalcStyle(Styles);
  if (FControl) UpdateControlStyle();
  s = OwnsStyle() ? Style() : nullptr;
  if (InputType == itText && s && Document && Document->Paged && GetAttribute(u"border") != u"0" &&
      !s->BorderPresent()) {
    // Printed text fields show a frame. The declaration joins the element's own sheet, and the cascade runs again
    // so that the frame is there in this pass already (the next pass finds the border and adds nothing).
    AddCSS(u"border: solid gray 1px", false);
    Flags.Exclude(efStyleCalculated);
    result = inherited::CalcStyle(Styles) || result;
  }
  return result;
}

// ---- Layout ---------------------------------------------------------------------------------------------------------

void TInputElement::CalcBoxes(TFlow* Flow) {
  inherited::CalcBoxes(Flow);
  CreateControl();
  if (!LineBlocks || LineBlocks->Count() == 0) return;
  THtLineBlock* first = LineBlocks->GetBlock(0);
  TElementStyle* s = Style();
  if (InputType == itText && s) {
    THtFont* font = s->GetFont();
    const Single ascent = font ? font->Ascent : 0;
    first->Ascent = ascent + 4 - s->BorderTopWidthPx() + PaddingTop;
  } else if (InputType == itCheck) {
    first->Ascent = first->LogicalHeight * 0.9f;
  }
}

Boolean TInputElement::HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) {
  TElementStyle* s = Style();
  const auto textHeight = [&]() -> Integer {
    if (FControl) {
      // The control is in device pixels: the box takes its height back in document pixels.
      const THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
      const Single scale = surface && surface->ScaleFactor() > 0 ? surface->ScaleFactor() : 1;
      Integer h = RoundFinitePx(FControl->Height() / scale);
      if (s && s->BorderPresent()) h += 4;
      return h;
    }
    return (s ? RoundFinitePx(s->IntFontSize) : 16) + 4;
  };
  switch (InputType) {
    case itCheck:
    case itRadio:
      Width = RoundFinitePx((s ? s->Zoom : 1) * 14);
      Height = Width;
      HasRatio = true;
      break;
    case itButton: {
      Single w = 0;
      THtFont* font = s ? s->GetFont() : nullptr;
      if (font && Document && !Caption().empty())
        w = Document->CanvasClass()->MeasureString(Caption(), font, DefaultTextStyle(), 1, 1,
                                                   static_cast<Integer>(Caption().size()));
      Width = RoundFinitePx(w + 16);
      Height = textHeight();
      HasRatio = false;
      break;
    }
    case itText:
      Width = 150;
      Height = textHeight();
      HasRatio = false;
      break;
  }
  return true;
}

// ---- Painting -------------------------------------------------------------------------------------------------------

void TInputElement::FillBackground(const THtDrawInfo& DI) {
  TElementStyle* s = Style();
  if (!s) return;
  Boolean paint = false;
  switch (InputType) {
    case itButton: paint = true; break;
    case itRadio: paint = s->Appearance() != caRadio; break;
    case itText: paint = s->BackgroundPresent(); break;
    case itCheck: break;
  }
  if (paint) inherited::FillBackground(DI);
}

void TInputElement::DrawCheck(const TRectF& R) {
  THtCanvas* c = SurfaceOf(this);
  TElementStyle* s = Style();
  if (!c || !s) return;
  c->DrawCheck(Rounded(R), Document->DPI(), GetChecked(), s->CurrentPC.Contains(pcActive),
               s->CurrentPC.Contains(pcHover), GetDisabled());
}

void TInputElement::DrawRadio(const TRectF& R) {
  THtCanvas* c = SurfaceOf(this);
  TElementStyle* s = Style();
  if (!c || !s) return;
  c->DrawRadio(Rounded(R), Document->DPI(), GetChecked(), s->CurrentPC.Contains(pcActive),
               s->CurrentPC.Contains(pcHover), GetDisabled());
}

void TInputElement::DrawButtonFace(TRectF R) {
  THtCanvas* c = SurfaceOf(this);
  TElementStyle* s = Style();
  if (!c || !s) return;
  if (!s->BorderPresent() && !s->BackgroundPresent())
    c->DrawButton(Rounded(R), Document->DPI(), GetChecked(), s->CurrentPC.Contains(pcActive),
                  s->CurrentPC.Contains(pcHover), GetDisabled());
  const String& caption = Caption();
  THtFont* font = s->GetFont();
  if (caption.empty() || !font) return;
  const Integer length = static_cast<Integer>(caption.size());
  THtTextStyle ts;
  ts.Color = s->TextColor();
  ts.RTL = s->Direction() == cdRTL;
  const Integer w =
      RoundFinitePx(Document->CanvasClass()->MeasureString(caption, font, ts, c->ScaleFactor(), 1, length));
  R.Left += ((R.Right - R.Left) - static_cast<Single>(w)) / 2;
  R.Top += static_cast<Single>(RoundFinitePx(((R.Bottom - R.Top) - font->LineHeight) / 2));
  c->DrawString(caption, R, font, ts, 1, length);
}

void TInputElement::DrawPrintedValue(TRectF R) {
  THtCanvas* c = SurfaceOf(this);
  TElementStyle* s = Style();
  if (!c || !s) return;
  THtFont* font = s->GetFont();
  const String value = GetValue();
  if (!font || value.empty()) return;
  R.Top += s->IntFontSize / 16 * 3;
  THtTextStyle ts;
  ts.Color = s->TextColor();
  ts.RTL = s->Direction() == cdRTL;
  c->DrawString(value, R, font, ts, 1, static_cast<Integer>(value.size()));
}

void TInputElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* s = Style();
  if (!s || !Document) return;
  if (InputType == itRadio && DeclaresAppearance(s) && s->Appearance() != caRadio) {
    inherited::DrawInnerElements(Flow, DI);
    return;
  }
  if (DI.ZIndex != s->ZIndex) return;
  TRectF r = Rects(0);
  r = TRectF{r.Left + DI.CX, r.Top + DI.CY + 1, r.Right + DI.CX, r.Bottom + DI.CY + 1};
  const Boolean shown = !OpacityIsZero(s->CalculatedOpacity);
  switch (InputType) {
    case itCheck:
      if (shown) DrawCheck(r);
      break;
    case itRadio:
      if (shown) DrawRadio(r);
      break;
    case itButton:
      if (shown) DrawButtonFace(r);
      break;
    case itText:
      if (FControl) {
        if (!FControl->Visible()) FControl->Show();
      } else if (Document->Paged) {
        // Printed inputs show their value where the control would be.
        DrawPrintedValue(r);
      }
      break;
  }
}

// ---- Placement of the control ---------------------------------------------------------------------------------------

void TInputElement::BeforePaint() {
  inherited::BeforePaint();
  if (!LineBlocks || LineBlocks->Count() == 0 || !Document) return;
  THtCanvas* surface = Document->Surface.get();
  if (surface) FSurfaceScale = surface->ScaleFactor();
  if (!FControl) return;
  const TRectF inner = InnerRect();
  const TPoint p = ClientToDestCanvas(TPoint{RoundFinitePx(inner.Left), RoundFinitePx(inner.Top)});
  const Integer w = surface ? surface->Scale(InnerWidth) : RoundFinitePx(InnerWidth);
  // One pixel off is left alone: rounding must not move the control on every paint.
  if (std::abs(p.X - FControl->Left()) > 1 || std::abs(p.Y - FControl->Top()) > 1 ||
      std::abs(FControl->Width() - w) > 1)
    FControl->SetBounds(p.X, p.Y, w, FControl->Height());
  OuterRect.Bottom = inner.Top + static_cast<Single>(FControl->Height()) + PaddingBottom + MarginBottom + BorderBottom;
  const Boolean visible = Visible();
  if (FControl->Visible() != visible) FControl->SetVisible(visible);
}

void TInputElement::HideControls() {
  inherited::HideControls();
  if (FControl && FControl->Visible()) FControl->Hide();
}

// ---- Pointer --------------------------------------------------------------------------------------------------------

void TInputElement::DoMouseDown(Integer X, Integer Y, Boolean Down, Boolean& Ignore, TShiftState Shift) {
  THtDocument* doc = Document;
  if (!doc) return;
  const Boolean alive = doc->RunForElement(this, [&] { inherited::DoMouseDown(X, Y, Down, Ignore, Shift); });
  if (!alive || HasAttribute(u"readonly")) return;
  if ((InputType == itCheck || InputType == itRadio) && !Down && !GetDisabled()) {
    // Toggled on the release only: a press that is dragged away changes nothing.
    if (!doc->RunForElement(this, [&] { SetChecked(InputType == itCheck ? !GetChecked() : true); })) return;
    (void)ApplyOwnPseudoClass(pcChecked, GetChecked());
    doc->Changed = true;
    doc->NeedRepaint = true;
  } else if (!Down && FControl && FControl->CanFocus()) {
    FControl->SetFocus();
  }
}

void TInputElement::Focus() {
  inherited::Focus();
  if (FControl && FControl->CanFocus()) FControl->SetFocus();
}

Boolean TInputElement::Focused() { return FControl && FControl->Focused(); }

// ---- Disabled state -------------------------------------------------------------------------------------------------

Boolean TInputElement::GetDisabled() {
  // A "disabled" attribute makes a text control read-only (it stays enabled): the element still reports itself
  // disabled.
  if (InputType == itText && FControl) return FDisabled || !FControl->Enabled();
  return FDisabled;
}

void TInputElement::SetDisabled(Boolean Value) {
  FDisabled = Value;
  if (InputType == itText && FControl) FControl->SetEnabled(!Value);
  if (Document) Document->Repaint();
}

}  // namespace ht
