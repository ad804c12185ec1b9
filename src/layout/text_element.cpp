#include "layout/text_element.h"

#include <algorithm>
#include <cmath>

#include "base/small_blocks.h"
#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "css/css_computed_style.h"
#include "css/css_measure.h"
#include "document/document.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "layout/line_blocks.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(TTextElement)

// A chat holds a text element per line and per line break: above the pool's limit each one is a heap block of its
// own with the heap's header, and the pool's blocks of one document no longer lie together.
static_assert(sizeof(TTextElement) <= SmallBlocks::MaxSize, "text elements come from the small-block pool");

namespace {

constexpr Char NoBreakSpace = 0x00A0;

// Two scales or sizes count as equal within 1e-4, relative to the smaller magnitude above 1.
Boolean Near(Single A, Single B) {
  const Single tolerance = std::max(1e-4f, 1e-4f * std::min(std::fabs(A), std::fabs(B)));
  return std::fabs(A - B) <= tolerance;
}

// Empty, or only characters below code 33.
Boolean IsBlankText(const String& S) {
  for (Char c : S)
    if (c >= 33) return false;
  return true;
}

THtFontStyles WithoutDecorations(THtFontStyles S) {
  S.Exclude(hfsUnderline);
  S.Exclude(hfsStrikeOut);
  return S;
}

}  // namespace

// ---- Drawing options ------------------------------------------------------------------------------------------------

THtTextStyle TTextElementStyle::Record() const {
  THtTextStyle R;
  R.WordSpacing = WordSpacing;
  R.LetterSpacing = LetterSpacing;
  R.Opacity = Opacity;
  R.Overflow = Overflow;
  R.RTL = RTL;
  R.Color = Color;
  R.DecorationColor = DecorationColor;
  R.DecorationStyle = DecorationStyle;
  R.WritingMode = WritingMode;
  return R;
}

// ---- Construction ---------------------------------------------------------------------------------------------------

TTextElement::TTextElement() : TElement(TTextConstruction{}) { Flags.Include(efText); }

TTextElement::~TTextElement() {
  FTextRuns.reset();
  // The style is the parent's: it must never be freed from here.
  ShareStyle(nullptr);
}

// ---- Properties -----------------------------------------------------------------------------------------------------

TWhiteSpace TTextElement::WhiteSpace() const {
  if (Flags.Contains(efLineBreak)) return wsPreLine;
  const TBaseElementStyle* s = BaseStyle();
  return s ? s->WhiteSpace : wsNormal;
}

Single TTextElement::BlankAdvance() const {
  const Boolean sized = Font && Font->Height() > 0 && Font->Size() != 0;
  return sized ? Font->SpaceWidth + TextStyle.LetterSpacing + TextStyle.WordSpacing : 0;
}

Single TTextElement::TabAdvance(Single X, Integer Count) const {
  const Single Blank = BlankAdvance();
  if (!(Blank > 0) || Count <= 0) return Blank * static_cast<Single>(std::max(Count, 0));
  const double Interval = 8.0 * Blank;
  const double First = (std::floor(X / Interval + 1e-4) + 1) * Interval;
  const double Width = First + (Count - 1) * Interval - X;
  return std::isfinite(Width) ? static_cast<Single>(std::min(Width, 1e9)) : 0;
}

Boolean TTextElement::ParentIsTemplate() const {
  const THtNode* p = Parent();
  return p && p->Tag() == u"xtemplate";
}

Boolean TTextElement::TemplateHandler() const { return !Template().empty() && Document && Document->OnGetParam; }

void TTextElement::SetTemplate(const String& Value) {
  if (!FRareText && Value.empty()) return;
  if (!FRareText) FRareText = std::make_unique<TRareText>();
  FRareText->Template = Value;
}


Single TTextElement::SurfaceScale() const {
  return Document && Document->Surface ? Document->Surface->Scene.Scale : 1;
}

Single TTextElement::MeasureScale() const {
  if (Document && Document->Paged) return static_cast<Single>(Document->PrintDPI) / 96;
  return SurfaceScale();
}

// ---- Slot overrides -------------------------------------------------------------------------------------------------

void TTextElement::SetParent(THtNode* Value) {
  inherited::SetParent(Value);
  TElement* p = AsElement(Value);
  ShareStyle(p ? p->BaseStyle() : nullptr);
  if (Template().empty() && ParentIsTemplate()) SetTemplate(Content());
}

void TTextElement::SetContent(const String& Value) {
  if (Document) ++Document->Passes().PositionsVersion;
  inherited::SetContent(Value);
  NoteSubtreeChanged();
  TextFlags.Exclude(tfTextPrepared);
  if (ParentIsTemplate()) SetTemplate(Value);
}

String TTextElement::GetInnerText() {
  if (Flags.Contains(efLineBreak)) return String(u"\r\n");
  String s = Template().empty() ? (TextFlags.Contains(tfTextPrepared) ? VisibleText() : Content()) : Template();
  if (WhiteSpace() == wsNormal)
    for (Char& c : s)
      if (c == u'\r' || c == u'\n') c = u' ';
  return s;
}

namespace {

// The template stands in the content while a writer runs, the shown text again afterwards (also when it raises).
class TWrittenAsTemplate {
 public:
  TWrittenAsTemplate(THtNode* Node, const String& Template) : FNode(Node) {
    if (Template.empty() || Template == Node->Content()) return;
    FShown = Node->Content();
    FSwapped = true;
    THtNode::StoreContent(Node, Template);
  }
  ~TWrittenAsTemplate() {
    if (FSwapped) THtNode::StoreContent(FNode, std::move(FShown));
  }
  TWrittenAsTemplate(const TWrittenAsTemplate&) = delete;
  TWrittenAsTemplate& operator=(const TWrittenAsTemplate&) = delete;

 private:
  THtNode* FNode;
  String FShown;
  bool FSwapped = false;
};

}  // namespace

void TTextElement::FastInnerHTML(TFastString& FS) {
  TWrittenAsTemplate scope(this, Template());
  inherited::FastInnerHTML(FS);
}

void TTextElement::FastFormattedHTML(TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock) {
  TWrittenAsTemplate scope(this, Template());
  inherited::FastFormattedHTML(FS, Level, Spaces, AfterBlock);
}

String TTextElement::GetRawInnerText() {
  if (Flags.Contains(efLineBreak)) return String(u"\r\n");
  // Before the first layout there are no blocks to tell which characters show: the content stands for them.
  return TextFlags.Contains(tfTextPrepared) ? VisibleText() : Content();
}

void TTextElement::CreateStyle() {}

Single TTextElement::GetRealLeft() {
  // The blocks lie in the container's flow, placed from its content origin (an inline parent's padding and border
  // are blocks of that flow too), as the top is.
  TElement* c = AsElement(Container);
  if (!c || c == this) c = Parent();
  return c ? c->RealLeft() + c->OuterRect.Left + c->LeftDelta() : 0;
}

Single TTextElement::GetRealTop() {
  TElement* c = AsElement(Container);
  if (!c || c == this) c = Parent();
  if (!c) return 0;
  Single top = c->RealTop() + c->OuterRect.Top + c->TopDelta();
  if (c->Flags.Contains(efTableCell)) top += c->VDelta;
  if (TElement* p = Parent()) top -= static_cast<Single>(p->ScrollTop());
  return top;
}

Single TTextElement::GetSurfaceLeft() {
  TElement* p = Parent();
  return p ? p->SurfaceLeft() + p->LeftDelta() : 0;
}

Single TTextElement::GetSurfaceTop() {
  TElement* p = Parent();
  return p ? p->SurfaceTop() + p->InnerRect().Top + p->VDelta : 0;
}

void TTextElement::BindStyle() {}

TRectF TTextElement::InnerRect() { return Rects(0); }

Boolean TTextElement::Visible() {
  TElement* p = Parent();
  if (!p || !p->Flags.Contains(efVisible)) return false;
  if (Empty && TextFlags.Contains(tfNearBlock)) return false;
  return !(LineBlocks->Count() == 1 && LineBlocks->GetBlock(0)->Flags.Contains(trfHidden));
}

void TTextElement::ClearJointMatrices() {
  inherited::ClearJointMatrices();
  Font = nullptr;
}

Boolean TTextElement::CalcLayout() { return FirstRun() != nullptr; }

Boolean TTextElement::MouseMove(Integer, Integer, TShiftState, Boolean, const THtDrawInfo&) { return false; }

// ---- Style ----------------------------------------------------------------------------------------------------------

Boolean TTextElement::CalcStyle(TCSSStyleSheet*) {
  // The style is the parent's, computed there; the text shows where its parent does.
  TElement* parent = Parent();
  Flags.Include(efText);
  if (!parent || parent->Visible())
    Flags.Include(efVisible);
  else
    Flags.Exclude(efVisible);
  Flags.Include(efStyleCalculated);
  // The container is the nearest ancestor that is not a plain inline element.
  FindContainer();
  // A tagged text node is a forced line break.
  if (!Tag().empty() && !Flags.Contains(efLineBreak)) {
    Flags.Include(efLineBreak);
    SetContent(String(1, u'\n'));
    Empty = false;
  }
  TextFlags.Include(tfFontChanged);
  TextStyle.Reset();
  TBaseElementStyle* s = BaseStyle();
  if (!s) return false;
  TextStyle.WordSpacing = s->WordSpacing().ToPixels();
  TextStyle.LetterSpacing = s->LetterSpacing().ToPixels();
  if (Document && Document->DefaultColorOnly) {
    TextStyle.Color = TextStyle.DecorationColor = Document->DefaultTextColor;
  } else {
    TextStyle.Color = s->TextColor();
    TextStyle.DecorationColor = s->TextDecorationColor();
  }
  TextStyle.Overflow = s->TextOverflow();
  TextStyle.RTL = s->CalculatedDirection == cdRTL;
  TextStyle.WritingMode = s->WritingMode();
  return false;
}

// ---- Box step -------------------------------------------------------------------------------------------------------

String TTextElement::Transformed(const String& S) const {
  const TBaseElementStyle* s = BaseStyle();
  switch (s ? s->TextTransform() : cttNone) {
    case cttLowerCase:
      return AnsiLowerCase(S);
    case cttUpperCase:
      return AnsiUpperCase(S);
    default:
      return S;  // capitalisation is not applied to the text
  }
}

void TTextElement::CalcBoxes(TFlow* Flow) {
  // Template substitution.
  if (TemplateHandler()) {
    const String result = Document->OnGetParam(this, Template());
    if (result != Content()) {
      const String keep = Template();
      SetContent(result);
      SetTemplate(keep);
    }
  }
  Empty = Content().empty();
  if (Empty || !Flow) {
    if (Empty) LineBlocks->Clear();
    return;
  }
  if (!TextFlags.Contains(tfTextPrepared)) PrepareText();
  Empty = Text.empty();
  const TWhiteSpace ws = WhiteSpace();
  if (TextFlags.Contains(tfNearBlock)) {
    if (ws == wsNormal && IsBlankText(Text))
      TextFlags.Include(tfSpaceElement);
    else
      TextFlags.Exclude(tfSpaceElement);
  }
  // The transform in force now. Text follows the content through it both ways (a transform that is dropped
  // gives the written case back), and runs cut from another text are cut again.
  const TBaseElementStyle* style = BaseStyle();
  const TCSSTextTransform transform = style ? style->TextTransform() : cttNone;
  Boolean changed = false;
  if (transform == cttLowerCase || transform == cttUpperCase) {
    if (String now = Transformed(Content()); now != Text) {
      Text = std::move(now);
      changed = true;
    }
  } else if (Text != Content()) {  // compared in place: a relayout copies no text
    Text = Content();
    changed = true;
  }
  if (changed) {
    BuildTextRuns();
    if (Font) MeasureRuns();
  }
  // Blank text beside a block makes no block.
  if ((ws == wsNormal || ws == wsNowrap) && TextFlags.Contains(tfNearBlock) && IsBlankText(Text)) {
    Empty = !Flags.Contains(efLineBreak);
    LineBlocks->Clear();
    return;
  }
  ApplyFont(1.0f, false);
  PrepareRuns();
  BuildLineBlocks(Flow);
  Empty = LineBlocks->Count() == 0;
}

void TTextElement::PrepareText() {
  // The handler's text becomes the content (without touching the template it came from).
  if (TemplateHandler()) StoreContent(this, Document->OnGetParam(this, Template()));
  Text = Transformed(Content());
  TextFlags.Include(tfTextPrepared);
  BuildTextRuns();
  if (Font) MeasureRuns();
}

void TTextElement::BuildTextRuns() {
  if (FTextRuns)
    FTextRuns->Clear();
  else
    FTextRuns = std::make_unique<THtTextRuns>(true);
  THtCanvasClass cls = Document ? Document->CanvasClass() : HtDefaultCanvasClass;
  if (cls)
    cls->SplitString(Text, *FTextRuns, THtTextRun::ClassRef());
  else
    SplitStringToRuns(Text, *FTextRuns, THtTextRun::ClassRef());
}

void TTextElement::MeasureRuns() {
  if (!FTextRuns || FTextRuns->Count() == 0) return;
  THtCanvasClass cls = Document ? Document->CanvasClass() : HtDefaultCanvasClass;
  const Single scale = MeasureScale();
  const Boolean sized = Font && Font->Height() > 0 && Font->Size() != 0;
  const THtTextStyle style = TextStyle.Record();
  for (Integer i = 0; i < FTextRuns->Count(); ++i) {
    THtTextRun* r = FTextRuns->GetRun(i);
    if (r->Flags.Contains(trfSpace)) continue;  // white space is PrepareRuns' arithmetic
    r->LogicalWidth = sized && cls ? cls->MeasureString(Text, Font, style, scale, r->Start, r->Count) : 0;
  }
  FTextRuns->FontScale = SurfaceScale();
  FMeasuredLetterSpacing = TextStyle.LetterSpacing;
  FMeasuredWordSpacing = TextStyle.WordSpacing;
}

Boolean TTextElement::ApplyFont(Single COpacity, Boolean ApplyColor) {
  TBaseElementStyle* s = BaseStyle();
  if (!s || !Document || !Document->FontCollection) return false;
  THtCanvasClass cls = Document->CanvasClass();
  const Single scale = SurfaceScale();
  const Boolean measured = FTextRuns && FTextRuns->Count() > 0;
  const Boolean remeasure =
      measured && ((!Near(FTextRuns->FontScale, scale) && cls && !cls->GetFlags().Contains(hcfCacheTextWidth)) ||
                   FMeasuredLetterSpacing != TextStyle.LetterSpacing || FMeasuredWordSpacing != TextStyle.WordSpacing);
  THtFont* const old = Font;
  Boolean taken = false;
  if (TextFlags.Contains(tfFontChanged) || TextFlags.Contains(tfRelativeFont) || !Font) {
    TextFlags.Exclude(tfFontChanged);
    const Single size = s->IntFontSize * s->Zoom * Document->FZoom;
    // A first layout has no font to keep: the family is read only to compare with one.
    const Boolean keep = Font && Near(Font->Height(), size) && Font->Family() == Style()->UsedFontFamily() &&
                         WithoutDecorations(Font->Style()) == WithoutDecorations(s->TextStyle());
    if (!keep) {
      Font = Style()->PassFont(size, s->TextStyle());
      if (Font) {
        const Integer dpi = Document->Surface ? Document->Surface->DPI() : 96;
        Font->SetScale(scale * static_cast<Single>(dpi) / 96);
      }
      const TMeasureUnit unit = s->FontSize().MUnit();
      if (unit == muPercent || unit == muVW || unit == muVH)
        TextFlags.Include(tfRelativeFont);
      else
        TextFlags.Exclude(tfRelativeFont);
      taken = true;
    }
  }
  // Runs are measured again only for another font object, another scale or other spacing or font features.
  if (Font != old || remeasure) MeasureRuns();
  if (ApplyColor && Font) {
    TextStyle.Opacity = COpacity;
    if (Document->SubscribedtoAnimation && !Document->DefaultColorOnly) {
      TextStyle.Color = s->TextColor();
      TextStyle.DecorationColor = s->TextDecorationColor();
    }
    Font->SetStyle(s->TextStyle());
    TextStyle.DecorationStyle = s->TextDecorationStyle();
  }
  return taken;
}

void TTextElement::PrepareRuns() {
  FFirstRunIndex = 0;
  if (!FTextRuns || FTextRuns->Count() == 0) {
    FLastRunIndex = -1;
    return;
  }
  FLastRunIndex = FTextRuns->Count() - 1;
  // Runs are kept from one layout to the next: what the last one hid is decided again.
  for (Integer i = 0; i <= FLastRunIndex; ++i) FTextRuns->GetRun(i)->Flags.Exclude(trfHidden);
  const Boolean sized = Font && Font->Height() > 0 && Font->Size() != 0;
  const Single sw = BlankAdvance();
  const TElement* c = AsElement(Container);
  const TBaseElementStyle* cs = c ? c->BaseStyle() : nullptr;
  const Boolean tabStops = cs && cs->TabStops() != nullptr;
  const TWhiteSpace ws = WhiteSpace();
  const auto run = [this](Integer I) { return FTextRuns->GetRun(I); };
  // Blanks next to a block are trimmed.
  if (ws == wsNormal || ws == wsNowrap || ws == wsPreLine) {
    if (TextFlags.Contains(tfLeftIsBlock))
      while (FFirstRunIndex <= FLastRunIndex && run(FFirstRunIndex)->Flags.Contains(trfBlank)) ++FFirstRunIndex;
    if (TextFlags.Contains(tfRightIsBlock))
      while (FLastRunIndex >= FFirstRunIndex && run(FLastRunIndex)->Flags.Contains(trfBlank)) --FLastRunIndex;
  }
  // Widths of white space.
  const auto isStopTab = [tabStops](const THtTextRun* R) { return tabStops && R->Flags.Contains(trfTab); };
  const Boolean keepsAll = ws == wsPre || ws == wsPreWrap;
  for (Integer i = FFirstRunIndex; i <= FLastRunIndex; ++i) {
    THtTextRun* r = run(i);
    if (!r->Flags.Contains(trfSpace)) continue;
    const Boolean tab = isStopTab(r);
    const Single tabWidth = sized ? static_cast<Single>(r->Count) * 24 : 0;
    if (!r->Flags.Contains(trfBlank) || keepsAll) {
      r->LogicalWidth = tab ? tabWidth : sw * static_cast<Single>(r->Count);
      continue;
    }
    r->LogicalWidth = tab ? tabWidth : sw;
    if (tab) continue;
    // Consecutive blanks collapse into the first.
    while (i + 1 < FTextRuns->Count() && run(i + 1)->Flags.Contains(trfBlank) && !isStopTab(run(i + 1))) {
      THtTextRun* next = run(++i);
      next->LogicalWidth = 0;
      next->Flags.Include(trfHidden);
    }
  }
}

void TTextElement::BuildLineBlocks(TFlow* Flow) {
  if (!LineBlocks) return;
  Integer used = 0;
  if (FLastRunIndex >= FFirstRunIndex && FTextRuns) {
    const TWhiteSpace ws = WhiteSpace();
    const Boolean lineBreakElement = Flags.Contains(efLineBreak);
    const TElement* c = AsElement(Container);
    const TBaseElementStyle* cs = c ? c->BaseStyle() : nullptr;
    const Boolean tabStops = cs && cs->TabStops() != nullptr;
    const TBaseElementStyle* s = BaseStyle();
    const TElement* p = Parent();
    const Boolean inlineParent = p && p->BaseStyle() && p->BaseStyle()->Display() == dsInline;
    const TVAlign valign = inlineParent && s ? s->VerticalAlign() : vaBaseLine;
    const Single height = Font ? Font->LineHeight : 0;
    const Single ascent = Font ? Font->Ascent : 0;
    // At most one block per run: the block list grows once rather than step by step.
    if (const Integer most = FLastRunIndex - FFirstRunIndex + 1; LineBlocks->Capacity() < most)
      LineBlocks->SetCapacity(most);
    for (Integer i = FFirstRunIndex; i <= FLastRunIndex; ++i) {
      const THtTextRun* r = FTextRuns->GetRun(i);
      const Boolean runBreak = r->Flags.Contains(trfLineBreak);
      if (r->Flags.Contains(trfHidden) && !(runBreak && (ws == wsPre || ws == wsPreWrap))) continue;
      THtLineBlock* b = used < LineBlocks->Count() ? LineBlocks->GetBlock(used) : LineBlocks->CreateBlock(this);
      b->LogicalWidth = r->LogicalWidth;
      b->Start = r->Start;
      b->Count = r->Count;
      b->Bidi = r->Bidi;
      b->LogicalHeight = height;
      b->Ascent = ascent;
      b->VAlign = valign;
      THtTextRunFlags f = r->Flags;
      f.Exclude(trfHidden);
      const Boolean blank = r->Flags.Contains(trfBlank);
      switch (ws) {
        case wsNowrap:
          if (lineBreakElement) {
            f = THtTextRunFlags{trfText, trfLineBreak};
            b->LogicalWidth = 1.0f;
          } else {
            f.Exclude(trfBreakBefore);
            f.Exclude(trfBreakAfter);
            f.Exclude(trfLineBreak);
            if (blank) {
              b->Count = 1;
              f.Include(trfCollapsible);
            }
          }
          break;
        case wsPre:
          f.Exclude(trfBreakBefore);
          f.Exclude(trfBreakAfter);
          if (runBreak) b->LogicalWidth = 0;
          break;
        default:  // normal, pre-line, pre-wrap
          if (lineBreakElement) {
            f.Include(trfLineBreak);
            b->LogicalWidth = 1.0f;
          } else if (ws == wsNormal) {
            f.Exclude(trfLineBreak);
          }
          if (blank && ws != wsPreWrap) {
            if (tabStops && r->Flags.Contains(trfTab)) {
              f.Include(trfCollapsible);
            } else {
              b->Count = 1;
              f.Exclude(trfTab);
              if (!lineBreakElement) f.Include(trfCollapsible);
            }
          }
          if (ws == wsPreWrap && f.Contains(trfLineBreak)) b->LogicalWidth = 1.0f;
          break;
      }
      f.Include(trfText);
      b->Flags = f;
      // A block the flow refuses is reused for the next run.
      if (Flow->AddBlock(b)) ++used;
    }
  }
  for (Integer i = LineBlocks->Count() - 1; i >= used; --i) LineBlocks->Delete(i);
}

// ---- Typed text -----------------------------------------------------------------------------------------------------

Boolean TTextElement::IsLineStart() {
  for (TElement* e = PreviousElement(); e; e = e->PreviousElement()) {
    if (!e->Visible()) continue;
    const TBaseElementStyle* s = e->BaseStyle();
    if (!e->IsText() && s && s->Display() == dsInline) continue;
    if (e->Container != Container || e->Tag() == u"br") return true;
    return e->EndLine() < StartLine();
  }
  return true;
}

void TTextElement::SetAndPrepareContent(const String& S) {
  const TWhiteSpace ws = WhiteSpace();
  if (ws == wsPre || ws == wsPreWrap) {
    SetContent(S);
  } else {
    const auto passes = [](const THtLineBlock* B) {
      return B->Flags.Contains(trfBlank) || B->Flags.Contains(trfHidden) || B->Flags.Contains(trfInlineStart) ||
             B->Flags.Contains(trfInlineEnd);
    };
    Boolean blockLeft = false, blockRight = false;
    if (LineBlocks->Count() > 0) {
      THtLineBlock* b = LineBlocks->GetBlock(0)->PreviousBlock();
      while (b && passes(b)) b = b->PreviousBlock();
      blockLeft = !b || b->Flags.Contains(trfBlock);
      b = LineBlocks->GetBlock(LineBlocks->Count() - 1)->NextBlock();
      while (b && passes(b)) b = b->NextBlock();
      blockRight = !b || b->Flags.Contains(trfBlock);
    }
    String t = S;
    if (!t.empty()) {
      if (t.front() == u' ' && (blockLeft || IsLineStart())) t.front() = NoBreakSpace;
      if (t.back() == u' ' && blockRight) t.back() = NoBreakSpace;
      // Interior no-break spaces between two other characters, judged on the text before this step.
      const String before = t;
      for (size_t i = 1; i + 1 < t.size(); ++i)
        if (before[i] == NoBreakSpace && before[i - 1] != u' ' && before[i + 1] != u' ') t[i] = u' ';
      // Every pair of spaces becomes a no-break space and a space; one pass from the left reaches the fixpoint.
      for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == u' ' && t[i + 1] == u' ') t[i] = NoBreakSpace;
    }
    SetContent(t);
  }
  Text = Content();
  if (Container) Container->Flags.Exclude(efSpellChecked);
  NotifyParent(this, 0, 0);
}

String TTextElement::VisibleText() {
  String result;
  const String& content = Content();
  for (Integer i = 0; i < LineBlocks->Count(); ++i) {
    const THtLineBlock* b = LineBlocks->GetBlock(i);
    if (b->Flags.Contains(trfHidden) || b->Start < 1 || b->Count <= 0) continue;
    const size_t from = static_cast<size_t>(b->Start) - 1;
    if (from >= content.size()) continue;
    result.append(content, from, std::min(static_cast<size_t>(b->Count), content.size() - from));
  }
  return result;
}

// ---- Splitting and measuring ----------------------------------------------------------------------------------------

THtLineBlock* TTextElement::SplitAfter(THtLineBlock* LB, Integer N, Single W) {
  THtLineBlock* second = LineBlocks->CreateBlock(this);
  second->Start = LB->Start + N;
  second->Count = LB->Count - N;
  second->LogicalWidth = LB->LogicalWidth - W;
  second->Flags = LB->Flags;
  second->LogicalHeight = LB->LogicalHeight;
  second->Ascent = LB->Ascent;
  second->VAlign = LB->VAlign;
  second->Bidi = LB->Bidi;
  second->Line = LB->Line;
  // Line breaking cuts the remainder of a long word again and again: that remainder is the block the last split
  // made, so it is looked for there first.
  const Integer last = LineBlocks->Count() - 1;
  Integer at = FSplitHint;
  if (at < 0 || at >= last || LineBlocks->GetBlock(at) != LB) at = LineBlocks->IndexOf(LB);
  if (at >= 0 && at + 1 != last) LineBlocks->Move(last, at + 1);
  FSplitHint = at + 1;
  if (THtLineBlock* next = LB->NextBlock()) second->SetNextBlock(next);
  second->SetPreviousBlock(LB);
  LB->Count = N;
  LB->LogicalWidth = W;
  // The flow's tail moves with a split of its last block.
  if (TElement* c = AsElement(Container))
    if (c->SelfFlow && c->SelfFlow->LastBlock == LB) c->SelfFlow->LastBlock = second;
  return second;
}

THtLineBlock* TTextElement::SplitBlock(THtLineBlock* LB, Single Offset) {
  if (!LB || LB->E != this || LB->Count < 2 || LB->LogicalWidth < 8) return LB;
  const Integer count = LB->Count;
  const auto width = [&](Integer N) { return TextWidth(Text, LB->Start, N); };
  // A proportional estimate ...
  // (clamped before it becomes a count: an offset from outside input may be huge or not a number)
  const double estimate = std::nearbyint(static_cast<double>(Offset) / (LB->LogicalWidth / static_cast<double>(count)));
  Integer n = std::isnan(estimate) ? 1 : static_cast<Integer>(std::clamp(estimate, 1.0, static_cast<double>(count - 1)));
  Single w = width(n);
  // ... corrected to the largest count that fits. Widths grow with the count, so the correction brackets the
  // answer by doubling steps and halves the bracket: a long word whose estimate is far off costs a few
  // measurements of the first part, never one per character.
  if (w > Offset) {
    Integer hi = n;  // does not fit
    Integer step = 1;
    Integer lo = n;
    for (;;) {
      lo = std::max(n - step, 0);
      if (lo == 0 || width(lo) <= Offset) break;
      hi = lo;
      step *= 2;
    }
    while (hi - lo > 1) {
      const Integer mid = lo + (hi - lo) / 2;
      (width(mid) <= Offset ? lo : hi) = mid;
    }
    n = lo;
    w = n > 0 ? width(n) : 0;
  } else {
    const Integer limit = count - 2;  // n + 1 < Count - 1
    if (n < limit) {
      Integer lo = n;  // fits
      Integer step = 1;
      Integer hi = n;
      for (;;) {
        hi = std::min(n + step, limit + 1);
        if (hi > limit || width(hi) > Offset) break;
        lo = hi;
        step *= 2;
      }
      while (hi - lo > 1) {
        const Integer mid = lo + (hi - lo) / 2;
        (width(mid) <= Offset ? lo : hi) = mid;
      }
      if (lo != n) {
        n = lo;
        w = width(n);
      }
    }
  }
  // A surrogate pair stays in one part.
  const size_t cut = static_cast<size_t>(LB->Start - 1 + n);
  if (n > 0 && cut < Text.size() && IsLowSurrogate(Text[cut]) && IsHighSurrogate(Text[cut - 1])) {
    --n;
    w = n > 0 ? width(n) : 0;
  }
  if (n <= 0) return LB;
  return SplitAfter(LB, n, w);
}

THtLineBlock* TTextElement::SplitBlockAtChar(THtLineBlock* LB, Integer CharPos) {
  // Both parts keep at least one character, and a surrogate pair is not cut.
  if (!LB || LB->E != this || CharPos <= 0 || CharPos >= LB->Count) return LB;
  const size_t cut = static_cast<size_t>(LB->Start - 1 + CharPos);
  if (cut < Text.size() && cut > 0 && IsLowSurrogate(Text[cut]) && IsHighSurrogate(Text[cut - 1])) return LB;
  return SplitAfter(LB, CharPos, TextWidth(Text, LB->Start, CharPos));
}

Single TTextElement::TextWidth(const String& S, Integer AFirstChar, Integer ALength) {
  if (S.empty() || ALength == 0 || !Font || Font->Height() <= 0 || Font->Size() == 0) return 0;
  const size_t first = AFirstChar < 1 ? 0 : static_cast<size_t>(AFirstChar) - 1;
  if (first >= S.size()) return 0;
  const size_t length = ALength < 0 ? S.size() - first : std::min(static_cast<size_t>(ALength), S.size() - first);
  if (Font->Fixed) {
    // Only the measured characters decide: scanning all of S would make every split of a long text cost its length.
    Boolean cjk = false;
    for (size_t i = first; i < first + length && !cjk; ++i) cjk = IsCJKRunChar(S[i]);
    if (!cjk) return Font->FixedCharWidth * static_cast<Single>(length);
  }
  THtCanvasClass cls = Document ? Document->CanvasClass() : HtDefaultCanvasClass;
  if (!cls) return 0;
  return cls->MeasureString(S, Font, TextStyle.Record(), SurfaceScale(), static_cast<Integer>(first) + 1,
                            static_cast<Integer>(length));
}

Single TTextElement::LineHeight() {
  TBaseElementStyle* s = BaseStyle();
  const Single fontLine = Font ? Font->LineHeight : (s ? s->IntFontSize : 0);
  if (!s) return fontLine;
  TMeasure m = s->LineHeight();
  Single result;
  if (m.GetAuto() || m.Flags.Contains(mfInherit) || m.Flags.Contains(mfInitial))
    result = fontLine;
  else if (m.MUnit() == muNone)
    result = m.Value() * fontLine;
  else
    result = static_cast<Single>(m.ToIntPixels());
  return Font ? std::max(result, Font->LineHeight) : result;
}

}  // namespace ht
