/*
 * Backs a textarea with a native memo that holds the text itself. The first box pass with a usable
 * host and surface makes the memo, sizes it from "cols" and "rows" and fills it from the element's
 * text children. HasIntrinsicSize then reports its size to layout in unscaled units, and
 * BeforePaint keeps its font, place and visibility in step with the element. Value and disabled
 * state are read from and written to the memo, so both depend on it having been made.
 */
#include "elements/forms/textarea_element.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "document/document.h"
#include "layout/element_style.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls/memo.h"

namespace ht {

HT_DEFINE_CLASS(TTextAreaElement)

TTextAreaElement::~TTextAreaElement() {
  // Owned here, only parented by the host: a host that goes first leaves the memo detached, never freed twice.
  delete FControl;
  // Cleared because the base destructors still run after this body.
  FControl = nullptr;
}

// Gives 0 without a style or for a size that is not finite, and clamps before the cast so the
// conversion cannot overflow.
Integer TTextAreaElement::FontPx() {
  TElementStyle* s = Style();
  if (!s) return 0;
  const Single px = s->FontSize().ToPixels();
  return std::isfinite(px) ? static_cast<Integer>(std::clamp<Single>(px, 0, 10000)) : 0;
}

void TTextAreaElement::CreateControl() {
  // Makes the memo once; later box passes leave at the first test. While the host, surface or
  // style is missing nothing is made, and the next pass tries again.
  if (FControl || !Document || !Document->Control || !Is<TWinControl>(Document->Control) || !Document->Surface) return;
  auto* host = static_cast<TWinControl*>(Document->Control);
  if (host->ComponentState().Contains(csDesigning)) return;
  TElementStyle* s = Style();
  if (!s) return;
  THtCanvas* surface = Document->Surface.get();
  const Integer px = FontPx();
  FControl = new TMemo(nullptr);
  FControl->OnChange = [this](TObject*) { ControlChange(); };
  FControl->SetParent(host);
  const TRectF inner = InnerRect();
  // Guards the casts: a length that is not finite becomes 0, and others are clamped to the range
  // before conversion.
  auto pixels = [](Double V) {
    return std::isfinite(V) ? static_cast<Integer>(std::clamp<Double>(std::nearbyint(V), -32767, 32767)) : 0;
  };
  FControl->SetBounds(pixels(Round(SurfaceLeft() + inner.Left)), pixels(Round(SurfaceTop() + inner.Top)),
                      pixels(Round(ContentWidth)), FControl->Height());
  FControl->Font().SetName(s->FontFamily());
  // Pixels to points: 16 px at 96 pixels per inch is 12 points, then scaled for the surface.
  FControl->Font().SetSize(
      surface->Scale(static_cast<Single>(px) * 72 / static_cast<Single>(FControl->Font().PixelsPerInch())));
  if (s->OverflowY() != eoHidden) FControl->SetScrollBars(ssVertical);
  if (GetAttribute(u"border") == u"0") FControl->SetBorderStyle(bsNone);
  Integer n = 0;
  // A column counts as half the font size, so 40 columns at 16 px are 320 wide. A missing,
  // negative or non-numeric "cols" keeps the content width set above and leaves FCols at 0.
  if (HasAttribute(u"cols") && TryStrToInt(Trim(GetAttribute(u"cols")), n) && n >= 0) {
    FCols = std::min(n, MaxCols);
    FControl->SetWidth(pixels(Round(static_cast<Double>(px) * FCols * 0.5)));
  } else {
    FCols = 0;
  }
  // A row is one font size high: 5 rows at 16 px make 80. Without a usable "rows" the memo keeps
  // its own default height.
  if (HasAttribute(u"rows") && TryStrToInt(Trim(GetAttribute(u"rows")), n) && n >= 0) {
    FRows = std::min(n, MaxRows);
    FControl->SetHeight(pixels(static_cast<Double>(px) * FRows));
  } else {
    FRows = 0;
  }
  String text;
  // Only direct text children count; text inside nested elements is left out.
  if (THtNodeList* nodes = ChildNodeList())
    for (THtNode* child : *nodes)
      if (TElement* e = AsElement(child); e && e->IsTextNode()) text += child->Content();
  FControl->SetText(text);
  if (Document->AfterControlCreated) Document->AfterControlCreated(this, FControl);
}

void TTextAreaElement::ControlChange() { RunImmediateEvent(u"change"); }

void TTextAreaElement::CalcBoxes(TFlow* Flow) {
  // Has to come before the inherited layout, so that HasIntrinsicSize has a memo to measure.
  CreateControl();
  inherited::CalcBoxes(Flow);
}

void TTextAreaElement::BeforePaint() {
  inherited::BeforePaint();
  if (!FControl || !Document || !Document->Surface) return;
  THtCanvas* surface = Document->Surface.get();
  const Integer size =
      surface->Scale(static_cast<Single>(FontPx()) * 72 / static_cast<Single>(FControl->Font().PixelsPerInch()));
  // Follows font size or scale changes made since creation, and writes only on a difference.
  if (FControl->Font().Size() != size) FControl->Font().SetSize(size);
  const Integer x = ControlLeft(), y = ControlTop();
  // One pixel of difference is rounding, not a move: the memo stays where it is.
  if (std::abs(x - FControl->Left()) > 1 || std::abs(y - FControl->Top()) > 1)
    FControl->SetBounds(x, y, surface->Scale(InnerWidth), FControl->Height());
  TElementStyle* s = Style();
  // The memo paints itself, outside the document's drawing, so an opacity of 0 has to hide it
  // outright.
  const Boolean shown = Visible() && s && s->Opacity() != 0;
  if (shown != FControl->Visible()) FControl->SetVisible(shown);
}

// The next BeforePaint shows the memo again if the element is still visible.
void TTextAreaElement::HideControls() {
  inherited::HideControls();
  if (FControl && FControl->Visible()) FControl->Hide();
}

Boolean TTextAreaElement::HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) {
  HasRatio = false;
  if (FControl) {
    const Single scale = Document && Document->Surface ? Document->Surface->ScaleFactor() : 1.0f;
    Width = static_cast<Integer>(Round(static_cast<Single>(FControl->Width()) / scale));
    // A memo 90 pixels high at a scale of 1.5 reports 60 + 2 = 62.
    Height = static_cast<Integer>(Round(static_cast<Single>(FControl->Height()) / scale)) + 2;
  } else {
    Width = 0;
    Height = 0;
  }
  return true;
}

void TTextAreaElement::Focus() {
  inherited::Focus();
  if (FControl) FControl->SetFocus();
}

// Without a memo the value is empty, even when the element has text children.
String TTextAreaElement::GetValue() { return FControl ? FControl->Text() : String(); }

void TTextAreaElement::SetValue(const String& Value) {
  if (FControl) FControl->SetText(Value);
}

Boolean TTextAreaElement::GetDisabled() { return FControl && !FControl->Enabled(); }

void TTextAreaElement::SetDisabled(Boolean Value) {
  if (FControl) FControl->SetEnabled(!Value);
}

}  // namespace ht
