/*
 * Keeps a native combo box or list box in step with a select in the document tree. AfterParse
 * turns the option children into FKeys and FNames, two parallel lists whose index is also the
 * control's item index, with FSelectedIndex pointing into both. CalcStyle measures the names,
 * CalcBoxes makes the control using that width, and BeforePaint then places and shows it. User
 * changes come back through ControlChange, which runs the script event and writes the choice into
 * the option attributes. Layout works in unscaled units and the control in surface pixels, so
 * sizes are converted by the surface scale on the way.
 */
#include "elements/forms/select_element.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "canvas/text_runs.h"
#include "document/document.h"
#include "elements/forms/select_element_items.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls/combo_box.h"

namespace ht {

HT_DEFINE_CLASS(TSelectElement)

namespace {

// The host control of the document when controls may be made on it: there is one and it is not being designed.
TWinControl* ControlHost(THtDocument* Doc, Boolean& Designing) {
  // A host in design mode is still returned, with Designing set, so the caller has to test both
  // the pointer and the flag.
  Designing = false;
  if (!Doc || !Doc->Control || !Is<TWinControl>(Doc->Control)) return nullptr;
  auto* host = static_cast<TWinControl*>(Doc->Control);
  Designing = host->ComponentState().Contains(csDesigning);
  return host;
}

// A pixel length from markup or layout as a control size: finite and within what a window can be.
Integer ControlPixels(Double V) {
  // Converting NaN, infinity or an out-of-range value to an integer is undefined, so both tests
  // act on the Double before the cast: 1e9 becomes 32767 and NaN becomes 0.
  if (!std::isfinite(V)) return 0;
  return static_cast<Integer>(std::clamp<Double>(std::nearbyint(V), -32767, 32767));
}

}  // namespace

TSelectElement::TSelectElement() = default;

TSelectElement::~TSelectElement() { FreeControl(); }

void TSelectElement::FreeControl() {
  // The element owns its control: the host only parents it, so a host that goes first leaves it detached, never
  // freed twice.
  delete FComboBox;
  FComboBox = nullptr;
  delete FListBox;
  FListBox = nullptr;
}

// At most one of the two pointers is set, because CreateControl makes a control only while this
// returns null.
TWinControl* TSelectElement::Control() const {
  if (FComboBox) return FComboBox;
  return FListBox;
}

// Falls back to 1 without a surface, so callers can divide by the result.
Single TSelectElement::SurfaceScale() {
  return Document && Document->Surface ? Document->Surface->ScaleFactor() : 1.0f;
}

Integer TSelectElement::FontPx() {
  TElementStyle* s = Style();
  if (!s) return 0;
  const Single px = s->FontSize().ToPixels();
  return std::isfinite(px) ? static_cast<Integer>(std::clamp<Single>(px, 0, 10000)) : 0;
}

Integer TSelectElement::Rows() const {
  Integer n = 1;
  // A failed parse sets n again, so the result does not depend on what the attempt left in it. "0"
  // gives 1, "4" gives 4 and "5000" gives 1000.
  if (!TryStrToInt(Trim(GetAttribute(u"size")), n)) n = 1;
  return std::clamp(n, 1, MaxRows);
}

// ---- Options --------------------------------------------------------------------------------------------------

void TSelectElement::AfterParse() {
  inherited::AfterParse();
  // SetInnerHTML runs this again on new children, so the lists and the selection start from
  // nothing each time.
  FSelectedIndex = -1;
  FKeys.clear();
  FNames.clear();
  FDropDown = !HasAttribute(u"size");
  THtNodeList* nodes = ChildNodeList();
  if (!nodes) return;
  for (THtNode* child : *nodes) {
    if (child->Tag() != u"option") continue;
    // Stopping here also means that a "selected" option past the cap is not taken as the
    // selection.
    if (static_cast<Integer>(FKeys.size()) >= MaxOptions) break;
    auto* option = AsElement(child);
    if (!option) continue;
    FKeys.push_back(option->GetAttribute(u"value"));
    FNames.push_back(option->GetInnerHTML());
    // The index counts listed options, not child nodes, so text between options does not shift it.
    // When several options are marked, the last one wins.
    if (option->HasAttribute(u"selected")) FSelectedIndex = static_cast<Integer>(FKeys.size()) - 1;
  }
}

// The order matters: AfterParse rebuilds the names, the width is measured from them, and the
// control is resized and refilled last. With no control yet, CreateControl does the filling later.
void TSelectElement::SetInnerHTML(const String& Value) {
  inherited::SetInnerHTML(Value);
  AfterParse();
  if (Control()) {
    CalcItemsWidth();
    UpdateControlWidth();
    FillControl();
  }
}

void TSelectElement::AddString(const String& AName, const String& AKey) {
  // Name, key and control item are added together or not at all, which keeps one index valid for
  // all three. The child node below is added even when the lists are full.
  if (static_cast<Integer>(FKeys.size()) < MaxOptions) {
    FNames.push_back(AName);
    FKeys.push_back(AKey.empty() ? AName : AKey);
    if (FComboBox) FComboBox->AddItem(AName);
    if (FListBox) FListBox->AddItem(AName);
  }
  THtNode* child = AddChild(GetElementClass(u"option"));
  child->SetTag(u"option");
  child->SetAttribute(u"value", AKey);
  if (THtmlNode* option = AsElement(child)) option->SetInnerText(AName);
}

void TSelectElement::ScrolltoBottom() {
  // An empty list gets index -1, which selects nothing.
  if (FListBox) FListBox->SetItemIndex(FListBox->Count() - 1);
}

// ---- Control --------------------------------------------------------------------------------------------------

void TSelectElement::CreateControl() {
  FDropDown = !HasAttribute(u"size");
  TElementStyle* s = Style();
  if (!s) return;
  TMeasure cssWidth = s->Width();
  // An automatic width relies on FMaxItemWidth, so the style pass that measures the names has to
  // come before this box pass.
  ContentWidth = !cssWidth.GetAuto() ? static_cast<Single>(cssWidth.ToIntPixels()) : static_cast<Single>(FMaxItemWidth);
  THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  const Single scale = SurfaceScale();
  const Integer px = FontPx();
  if (!Control()) {
    Boolean designing = false;
    TWinControl* host = ControlHost(Document, designing);
    // Leaving here is not final: each box pass tries again while there is no control.
    if (!host || designing || !surface) return;
    TWinControl* made = nullptr;
    if (FDropDown) {
      FComboBox = new TComboBox(nullptr);
      // BeforePaint shows the combo box once its place on the canvas is known.
      FComboBox->Hide();
      FComboBox->OnChange = [this](TObject*) { ControlChange(); };
      made = FComboBox;
    } else {
      FListBox = new TInternalListBox(nullptr);
      FListBox->SurfaceScale = scale;
      // BeforePaint takes the item height from this font height, so it is set in surface pixels:
      // 16 px at a scale of 1.5 gives 24.
      FListBox->Font().SetHeight(ControlPixels(static_cast<Double>(px) * scale));
      FListBox->OnClick = [this](TObject*) { ControlChange(); };
      if (HasAttribute(u"multiple")) FListBox->SetMultiSelect(true);
      made = FListBox;
    }
    made->SetParent(host);
    made->Font().SetName(s->FontFamily());
    // Font sizes are in points, 72 to the inch: 16 px at 96 pixels per inch is 12 points, which
    // the surface then scales.
    made->Font().SetSize(surface->Scale(static_cast<Single>(px) * 72 / static_cast<Single>(made->Font().PixelsPerInch())));
    const TRectF inner = InnerRect();
    const Integer left = ControlPixels(Round(SurfaceLeft() + inner.Left));
    const Integer width = ControlPixels(Round(ContentWidth));
    // Both kinds start a quarter of the font size below the content box's top, 4 pixels for a 16
    // px font. A combo box keeps its own height, while a list box gets one font size per row: 4
    // rows of 16 px at a scale of 1.5 make 96 pixels.
    if (FDropDown)
      made->SetBounds(left, ControlPixels(Round(SurfaceTop() + inner.Top)) + px / 4, width, made->Height());
    else
      made->SetBounds(left, ControlPixels(Round(SurfaceTop() + inner.Top + static_cast<Single>(px) / 4)), width,
                      ControlPixels(Round(static_cast<Double>(Rows()) * px * scale)));
    if (GetAttribute(u"border") == u"0") {
      if (FComboBox) FComboBox->SetBevelKind(bkNone);
      if (FListBox) {
        FListBox->SetBevelKind(bkNone);
        FListBox->SetBorderStyle(bsNone);
      }
    }
    // Filled before the notification, so a handler of AfterControlCreated finds the items and
    // selection in place. Document cannot be null there, since surface came from it.
    FillControl();
    if (Document->AfterControlCreated) Document->AfterControlCreated(this, made);
  }
  // This part runs on every box pass, also for a control made earlier, so a changed font size or
  // scale reaches it and the layout height follows.
  if (TWinControl* c = Control()) {
    if (surface) {
      const Integer size = surface->Scale(static_cast<Single>(px) * 72 / static_cast<Single>(c->Font().PixelsPerInch()));
      if (c->Font().Size() != size) c->Font().SetSize(size);
    }
    // Back to layout units: a control 30 pixels high at a scale of 1.5 gives a content height of
    // 20.
    ContentHeight = static_cast<Single>(Round(static_cast<Single>(c->Height()) / scale));
  }
}

// Clears before adding, so it can run again after the options change. Items go in the order of
// FNames, which lets GetValue use an item index as an index into FKeys.
void TSelectElement::FillControl() {
  if (FComboBox) {
    FComboBox->SetDropDownCount(20);
    FComboBox->SetStyle(csDropDownList);
    FComboBox->Items().Clear();
    for (const String& n : FNames) FComboBox->Items().Add(n);
    if (FSelectedIndex != -1) FComboBox->SetItemIndex(FSelectedIndex);
  } else if (FListBox) {
    FListBox->Items().Clear();
    for (const String& n : FNames) FListBox->Items().Add(n);
    // FSelectedIndex can hold only one choice, so a multiple selection is read from the "selected"
    // attributes in the tree.
    if (FListBox->MultiSelect()) {
      // The options stand in the same order as the names they gave.
      Integer i = 0;
      if (THtNodeList* nodes = ChildNodeList())
        for (THtNode* child : *nodes) {
          // The same test as in AfterParse, so i stays in step with the listed options; the size
          // check below ends the walk where the option cap cut the list.
          if (child->Tag() != u"option" || !AsElement(child)) continue;
          if (i >= static_cast<Integer>(FNames.size())) break;
          if (child->HasAttribute(u"selected")) FListBox->SetSelected(i, true);
          ++i;
        }
    } else if (FSelectedIndex != -1) {
      FListBox->SetItemIndex(FSelectedIndex);
    }
  }
}

void TSelectElement::CalcItemsWidth() {
  FMaxItemWidth = 0;
  TElementStyle* s = Style();
  // Measuring goes through the canvas class, so it works before the document has a surface.
  // Without a style, class or font the width stays 0.
  THtCanvasClass cls = Document ? Document->CanvasClass() : nullptr;
  THtFont* font = s && cls ? s->GetFont() : nullptr;
  if (!font) return;
  for (const String& n : FNames) {
    const Single w = cls->MeasureString(n, font, DefaultTextStyle(), 1, 1, -1);
    // Rounded up so that a name of 80.2 pixels gets 81 rather than losing its edge.
    if (std::isfinite(w)) FMaxItemWidth = std::max(FMaxItemWidth, ControlPixels(std::ceil(w)));
  }
}

void TSelectElement::UpdateControlWidth() {
  TWinControl* c = Control();
  TElementStyle* s = Style();
  if (!c || !s || !Document || !Document->Surface) return;
  // A width given in CSS is left alone; only an automatic one follows the options.
  if (!s->Width().GetAuto()) return;
  // With a widest name of 100 and a scale of 1.5 this asks for 186 pixels, that is 124 x 1.5.
  Integer w = Document->Surface->Scale(static_cast<Single>(FMaxItemWidth + 24));
  TMeasure maxWidth = s->MaxWidth();
  // A relative maximum counts only when the container's own width is fixed; otherwise it would be
  // a share of a width that is not settled.
  if (!maxWidth.GetAuto() && (!maxWidth.Relative() || (Container && (Container->SizeFlags & szWidthFixed))))
    w = std::min(w, maxWidth.ToIntPixels());
  if (w != c->Width()) {
    c->SetWidth(w);
    if (FListBox && FListBox->Count() > 0 && w < FMaxItemWidth) FListBox->RecreateWnd();
  }
}

Boolean TSelectElement::HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) {
  HasRatio = false;
  if (TWinControl* c = Control()) {
    // The width is brought up to date first, so layout does not get the size of an earlier set of
    // options.
    UpdateControlWidth();
    const Single scale = SurfaceScale();
    Width = static_cast<Integer>(Round(static_cast<Single>(c->Width()) / scale));
    // A control 45 pixels high at a scale of 1.5 reports 30 + 2 = 32.
    Height = static_cast<Integer>(Round(static_cast<Single>(c->Height()) / scale)) + 2;
  } else {
    Width = Container ? ControlPixels(Round(Container->InnerWidth)) : 0;
    Height = 0;
  }
  return true;
}

void TSelectElement::CalcBoxes(TFlow* Flow) {
  // Runs before the inherited layout because it sets ContentWidth and ContentHeight and makes the
  // control whose size HasIntrinsicSize reports.
  CreateControl();
  inherited::CalcBoxes(Flow);
  if (LineBlocks && LineBlocks->Count() > 0) {
    THtLineBlock* b = LineBlocks->GetBlock(0);
    // Places the baseline inside the control's line: a logical height of 24 gives (24 - 4) x 0.7 +
    // 2 = 16.
    b->Ascent = (b->LogicalHeight - 4) * 0.7f + 2;
  }
}

Boolean TSelectElement::CalcStyle(TCSSStyleSheet* Styles) {
  const Boolean result = inherited::CalcStyle(Styles);
  TElementStyle* s = Style();
  const Boolean noBorderAttr = GetAttribute(u"border") == u"0";
  // A paged document draws the chosen text instead of a control, so it needs a border from CSS,
  // unless the markup turned it off or the style already has one.
  if (s && Document && Document->Paged && !noBorderAttr && !s->BorderPresent()) AddCSS(u"border: solid gray 1px", false);
  CalcItemsWidth();
  if (FListBox && s) {
    // The list's native frame is used only when CSS draws no border and the markup does not forbid
    // one, so two frames do not appear together.
    const TFormBorderStyle bs = s->BorderPresent() || noBorderAttr ? bsNone : bsSingle;
    if (FListBox->BorderStyle() != bs) FListBox->SetBorderStyle(bs);
  }
  return result;
}

void TSelectElement::BeforePaint() {
  // The element layer's own step first (scroll bars, the walk's notes); options are never shown.
  inherited::BeforePaint();
  TWinControl* c = Control();
  if (!c || !LineBlocks || LineBlocks->Count() == 0 || !Document || !Document->Surface) return;
  THtCanvas* surface = Document->Surface.get();
  const Integer px = FontPx();
  const Integer size = surface->Scale(static_cast<Single>(px) * 72 / static_cast<Single>(c->Font().PixelsPerInch()));
  // The size is compared without its sign, because a font size can be negative.
  if (std::abs(c->Font().Size()) != size) c->Font().SetSize(size);
  // Compared first: a new item height makes the list measure every item again.
  if (FListBox) {
    // Held to at least 1, since a font height of 0 would give rows with no height.
    const Integer itemHeight = std::max(1, std::abs(FListBox->Font().Height()));
    if (FListBox->ItemHeight() != itemHeight) FListBox->SetItemHeight(itemHeight);
  }
  const TRectF inner = InnerRect();
  const TPoint p = ClientToDestCanvas(TPoint{ControlPixels(Round(inner.Left)), ControlPixels(Round(inner.Top))});
  // One pixel of difference is rounding, not a move: the control stays where it is.
  if (std::abs(p.X - c->Left()) > 1 || std::abs(p.Y - c->Top()) > 1)
    c->SetBounds(p.X, p.Y, surface->Scale(InnerWidth), c->Height());
  const Boolean shown = Visible();
  // Also undoes HideControls: a control hidden there comes back at the next paint if the element
  // is visible.
  if (shown != c->Visible()) c->SetVisible(shown);
}

void TSelectElement::HideControls() {
  inherited::HideControls();
  if (TWinControl* c = Control(); c && c->Visible()) c->Hide();
}

void TSelectElement::DrawInnerElements(TFlow*, const THtDrawInfo& DI) {
  // On screen the native control paints itself, so text is drawn only for paged output.
  if (!Document || !Document->Paged || !Document->Surface) return;
  TElementStyle* s = Style();
  THtFont* font = s ? s->GetFont() : nullptr;
  const String text = GetDisplayValue();
  if (!font || text.empty()) return;
  TRectF r = InnerRect();
  r.Left += DI.CX + 1;
  r.Right += DI.CX + 1;
  r.Top += DI.CY + 1;
  r.Bottom += DI.CY + 1;
  THtTextStyle ts;
  ts.Color = s->TextColor();
  ts.RTL = s->CalculatedDirection == cdRTL;
  Document->Surface->DrawString(text, r, font, ts, 1, static_cast<Integer>(text.size()));
}

void TSelectElement::Focus() {
  inherited::Focus();
  if (TWinControl* c = Control()) c->SetFocus();
}

// ---- Values ---------------------------------------------------------------------------------------------------

String TSelectElement::GetValue() {
  const Integer keys = static_cast<Integer>(FKeys.size());
  if (FComboBox) {
    const Integer i = FComboBox->ItemIndex();
    String v = i >= 0 && i < keys ? FKeys[static_cast<size_t>(i)] : String();
    // An option without a "value" has an empty key, and its shown text stands in for it.
    if (v.empty()) v = FComboBox->Text();
    return v;
  }
  if (FListBox) {
    if (FListBox->MultiSelect()) {
      String v;
      Boolean first = true;
      for (Integer i = 0; i < FListBox->Count() && i < keys; ++i)
        if (FListBox->Selected(i)) {
          // The flag, not an empty v, decides on the comma, because a key may be empty: selected
          // keys "" and "b" give ",b".
          if (!first) v += u",";
          v += FKeys[static_cast<size_t>(i)];
          first = false;
        }
      return v;
    }
    const Integer i = FListBox->ItemIndex();
    if (i < 0 || i >= keys) return String();
    String v = FKeys[static_cast<size_t>(i)];
    if (v.empty() && i < FListBox->Count()) v = FListBox->Items().Get(i);
    return v;
  }
  return String();
}

void TSelectElement::SetValue(const String& Value) {
  // With duplicate keys the first match is taken; an unknown value gives -1, which clears a combo
  // box's choice. Before a combo box exists, the index waits in FSelectedIndex for FillControl.
  const auto it = std::find(FKeys.begin(), FKeys.end(), Value);
  FSelectedIndex = it == FKeys.end() ? -1 : static_cast<Integer>(it - FKeys.begin());
  if (FComboBox) FComboBox->SetItemIndex(FSelectedIndex);
}

String TSelectElement::GetDisplayValue() {
  if (FSelectedIndex < 0 || FSelectedIndex >= static_cast<Integer>(FNames.size())) return String();
  return FNames[static_cast<size_t>(FSelectedIndex)];
}

Boolean TSelectElement::GetDisabled() {
  TWinControl* c = Control();
  // The state lives in the control alone, so an element without one reads as enabled.
  return c && !c->Enabled();
}

void TSelectElement::SetDisabled(Boolean Value) {
  if (TWinControl* c = Control()) c->SetEnabled(!Value);
}

// The script runs before the attributes are rewritten, so during the event GetValue already gives
// the new choice while "selected" still marks the old one.
void TSelectElement::ControlChange() {
  // The change script may free the select (it may replace the document's HTML): nothing of it is read after that.
  if (THtDocument* doc = Document; doc && !doc->RunForElement(this, [&] { RunImmediateEvent(u"change"); })) return;
  StyleChanged(true);
  const String v = GetValue();
  if (THtNodeList* nodes = ChildNodeList())
    for (THtNode* child : *nodes) {
      if (child->Tag() != u"option") continue;
      // Cleared on each option before the match is marked, so the earlier choice does not stay
      // selected beside the new one.
      if (THtAttributes* a = child->Attributes()) a->ClearAttr(u"selected");
      if (child->GetAttribute(u"value") == v) child->SetAttribute(u"selected", u"true");
    }
  if (Document) Document->Repaint();
}

}  // namespace ht
