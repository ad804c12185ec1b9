#include "elements/svg/svg_text.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "canvas/brush.h"
#include "canvas/canvas.h"
#include "canvas/pen.h"
#include "document/document.h"
#include "elements/svg/svg_root_element.h"
#include "elements/svg/svg_style.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "base/string_parser.h"

namespace ht {

HT_DEFINE_CLASS(TSVGTextElement)
HT_DEFINE_CLASS(TSVGText)

namespace {

Single Px(TMeasure& M) {
  if (M.GetAuto()) return 0;
  const Single v = M.ToPixels();
  return std::isfinite(v) ? v : 0;
}

}  // namespace

// ---- Text run -------------------------------------------------------------------------------------------------------

void TSVGText::BuildTextRuns() {
  if (FTextRuns)
    FTextRuns->Clear();
  else
    FTextRuns = std::make_unique<THtTextRuns>(true);
  if (Text.empty()) return;
  // SVG text is never broken into words or lines.
  std::unique_ptr<THtTextRun> run = THtTextRun::ClassRef()->CreateRun();
  run->Start = 1;
  run->Count = static_cast<Integer>(Text.size());
  FTextRuns->Add(run.release());
}

// ---- Text and tspan -------------------------------------------------------------------------------------------------

Boolean TSVGTextElement::IsTextTag() const { return Tag() == u"text"; }

THtNodeClass TSVGTextElement::GetElementClass(const String& Tag, THtNode* ARoot) {
  if (Tag.empty()) return TSVGText::ClassRef();
  return inherited::GetElementClass(Tag, ARoot);
}

void TSVGTextElement::SetInnerText(const String& Value) {
  inherited::SetInnerText(Value);
  Boxed = false;
}

void TSVGTextElement::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  if (Param == u"xml:space") {
    if (Value == u"preserve") AddVirtualCSS2(u"white-space", u"nowrap");
  } else if (Param == u"dx") {
    DXList.clear();
    if (Value.find_first_of(u" \t\r\n") == String::npos) return;
    TStringParser sp(Value);
    // Blanks and one comma before each number are skipped; the list ends at what is no number.
    while (!sp.Empty()) {
      const Integer before = sp.Pos();
      const Double v = sp.ReadNum();
      if (sp.Pos() == before) break;
      DXList.push_back(std::isfinite(v) ? static_cast<Single>(v) : 0);
    }
  }
}

void TSVGTextElement::CalcBoxes(TFlow* Flow) {
  const Boolean text = IsTextTag();
  // A tspan is laid out again with its text, whatever it was boxed before.
  if (Count() == 0 || (text && Boxed)) return;
  TFlow* flow = Flow;
  if (text) {
    if (!SelfFlow) CreateSelfFlow();
    flow = SelfFlow.get();
    flow->Reset();
  }
  if (flow)
    for (Integer i = 0; i < Count(); ++i)
      if (TElement* child = AsElement(GetNode(i))) child->CalcBoxes(flow);
  if (text) PlaceBlocks(flow);
  if (Flow && Flow != flow) {
    THtLineBlock* b = LineBlocks->Count() > 0 ? LineBlocks->GetBlock(0) : LineBlocks->CreateBlock(this);
    b->Flags.Exclude(trfProcessed);
    b->Flags.Include(trfOutofFlow);
    Flow->AddBlock(b);
  }
  Boxed = true;
}

void TSVGTextElement::PlaceBlocks(TFlow* Flow) {
  TSVGElementStyle* style = SVGStyle();
  if (!Flow || !style) return;
  // 1. The anchor shift.
  Flow->UpdateMinMax();
  const Single width = Flow->MaxContentWidth;
  const Single shift = style->TextAnchor == taEnd ? -width : style->TextAnchor == taMiddle ? -width / 2 : 0;
  // 2. Lines from y in whole pixels; one line however wide (the text never wraps).
  const Single x = Px(style->X), y = Px(style->Y);
  Single dx = Px(style->DX);
  if (style->DX.GetAuto() && !DXList.empty()) dx = DXList[0];
  const Single dy = Px(style->DY);
  Flow->StartY = static_cast<Integer>(std::round(std::clamp(y, -1e9f, 1e9f)));
  const Single keepWidth = InnerWidth;
  InnerWidth = std::max(InnerWidth, width + 1);
  Flow->ContentRect = TRectF{0, 0, InnerWidth, 0};
  Flow->FirstNonPrintedBlock = Flow->FirstBlock;
  Flow->CalcLines();
  InnerWidth = keepWidth;
  const Single ascent = Flow->LineCount() > 0 ? Flow->GetLine(0)->Ascent : 0;
  // 3. The box starts empty.
  OuterRect = TRectF{Single(INT_MAX), Single(INT_MAX), Single(INT_MIN), Single(INT_MIN)};
  // 4-6. Each block moved; a tspan's x, y, dx and dy hold for its blocks and those after them.
  Single sx = 0, sy = 0;
  TElement* lastParent = nullptr;
  for (THtLineBlock* b = Flow->FirstBlock; b; b = b->NextBlock()) {
    if (!b->E || !b->E->IsTextNode()) continue;
    TElement* parent = b->E->Parent();
    if (parent && parent != this && parent != lastParent) {
      lastParent = parent;
      if (auto* ts = dynamic_cast<TSVGElementStyle*>(parent->BaseStyle())) {
        if (!ts->X.GetAuto()) sx = Px(ts->X) - b->Left - x;
        if (!ts->Y.GetAuto()) sy = Px(ts->Y) - y;
        if (!ts->DX.GetAuto()) sx += Px(ts->DX);
        if (!ts->DY.GetAuto()) sy += Px(ts->DY);
      }
    }
    b->Left += x + shift + sx + dx;
    b->Top += -ascent + sy + dy;
    OuterRect.Left = std::min(OuterRect.Left, b->X());
    OuterRect.Top = std::min(OuterRect.Top, b->Y());
    OuterRect.Right = std::max(OuterRect.Right, b->X() + b->XSize());
    OuterRect.Bottom = std::max(OuterRect.Bottom, b->Y() + b->YSize());
  }
  if (OuterRect.Left > OuterRect.Right) OuterRect = TRectF{x, y, x, y};
}

void TSVGTextElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  TSVGElementStyle* style = SVGStyle();
  THtCanvas* canvas = Document ? Document->Surface.get() : nullptr;
  if (!style || !canvas) return;
  // 1. Reached by the paint.
  Flags.Include(efDrawn);
  Flags.Include(efCompletelyDrawn);
  TElement* parent = Parent();
  const Single base = parent && parent->BaseStyle() ? parent->BaseStyle()->CalculatedOpacity : 1;
  style->CalculatedOpacity = std::clamp(style->Opacity(), 0.0f, 1.0f) * std::clamp(base, 0.0f, 1.0f);
  // 2. The element's own transform, undone at the end.
  if (style->HasTransform() && M.Flags != mfIdentity && !ApplyTransform(DI.CX, DI.CY)) return;
  struct TUndo {
    TElement* E;
    Boolean Active;
    ~TUndo() {
      if (Active) E->RestoreTransform();
    }
  } undo{this, style->HasTransform()};
  TSVGCanvasState clip(canvas, false);
  clip.Active = ApplyClip();
  // 4. The brush: its own fill, else a parent shape's or container's (a group's gradient reaches its text).
  THtBrush* brush = nullptr;
  auto* parentShape = dynamic_cast<TSVGBaseElement*>(parent);
  if (style->OwnProp(cspFill) || !parentShape || !parentShape->BaseStyle())
    brush = GetFillBrush(style->CalculatedOpacity, OuterRect);
  else
    brush = parentShape->GetFillBrush(parentShape->BaseStyle()->CalculatedOpacity, parentShape->OuterRect);
  // 5-6. The pen; neither: nothing is painted.
  THtPen* pen = GetStrokePen(style->CalculatedOpacity);
  if (!brush && !pen) return;
  const Single fillOpacity = style->FillOpacity();
  const Boolean both = brush && pen && !(brush->Kind == hbSolid && brush->Color() == pen->Color());
  // The rectangles of the runs reach the right of the text element's box (a tspan's own box is never set).
  TRectF textBox = OuterRect;
  for (TElement* p = this; p; p = p->Parent())
    if (auto* t = dynamic_cast<TSVGTextElement*>(p); t && t->IsTextTag()) {
      textBox = t->OuterRect;
      break;
    }
  // 7. The runs and the tspans in order.
  for (Integer i = 0; i < Count(); ++i) {
    TElement* child = AsElement(GetNode(i));
    if (!child) continue;
    auto* run = dynamic_cast<TSVGText*>(child);
    if (!run) {
      if (child->BaseStyle() && child->BaseStyle()->Display() != dsNone) child->Draw(Flow, DI);
      continue;
    }
    run->ApplyFont(style->CalculatedOpacity * fillOpacity, true);
    const Cardinal color = style->Fill == 0 || style->Fill == SVGColorNone ? style->TextColor() : style->Fill;
    run->TextStyle.Color = color;
    run->TextStyle.DecorationColor = color;
    run->TextStyle.Opacity = fillOpacity;
    if (!run->Font) continue;
    const THtTextStyle textStyle = run->TextStyle.Record();
    for (Integer b = 0; b < run->LineBlocks->Count(); ++b) {
      THtLineBlock* lb = run->LineBlocks->GetBlock(b);
      if (lb->Flags.Contains(trfHidden)) continue;
      TRectF r{lb->Left, lb->Top, textBox.Right, lb->Top + lb->LogicalHeight};
      if (lb->Vertical()) r = TRectF{r.Top, r.Left, r.Bottom, r.Right};
      // A stroke of another paint than the fill outlines the filled glyphs: the canvas draws an outline alone, so
      // the fill goes first on its own.
      if (both) {
        canvas->DrawStringEx(run->Text, r, run->Font, textStyle, DXList, brush, nullptr, 1, -1);
        canvas->DrawStringEx(run->Text, r, run->Font, textStyle, DXList, nullptr, pen, 1, -1);
      } else {
        canvas->DrawStringEx(run->Text, r, run->Font, textStyle, DXList, brush, pen, 1, -1);
      }
    }
  }
}

Boolean TSVGTextElement::ContainsPoint(Single X, Single Y, Single, Single, Boolean SelfOnly, Boolean Outside) {
  // Hidden text and a question from outside are never hit.
  TElementStyle* style = Style();
  if (Outside || !style || style->Display() == dsNone) return false;
  const TPointF p = LocalPoint(X, Y);
  const Single px = std::round(p.X), py = std::round(p.Y);
  if (px >= OuterRect.Left && px < OuterRect.Right && py >= OuterRect.Top && py < OuterRect.Bottom) return true;
  for (Integer i = 0; i < Count(); ++i) {
    TElement* child = AsElement(GetNode(i));
    if (!child) continue;
    if (child->IsTextNode()) {
      for (Integer b = 0; b < child->LineBlocks->Count(); ++b) {
        const TRectF r = child->LineBlocks->GetBlock(b)->R();
        if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) return true;
      }
    } else if (child->HitTest(X, Y, SelfOnly, Outside)) {
      return true;
    }
  }
  return false;
}

void TSVGTextElement::GetStats(TSVGStats& Stats) {
  inherited::GetStats(Stats);
  ++Stats.Texts;
}

}  // namespace ht
