// The box step: inner sizes from declared widths with box-sizing, scroll bars, offsets, shrink-to-fit and
// percentages, heights, intrinsic sizes with their ratio and limits, the blocks an element stands for in its
// container's flow, the minimum width a float asks of its block container, and sizes from hostile CSS.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "css/css_computed_style.h"
#include "elements/image_element.h"
#include "layout/line_blocks.h"
#include "layout/overflow_data.h"
#include "styled_document.h"

namespace ht {
namespace {

using testing::ById;
using testing::RestyleDocument;
using testing::StyledDocument;

// An image whose picture is 200 x 100. It keeps the display its style computes (a picture element lays out inline
// as an inline block), so that the inline path of replaced boxes is the one measured.
class TIntrinsicBox : public TImageElement {
  HT_DECLARE_CLASS(TIntrinsicBox, TImageElement)

 public:
  TIntrinsicBox() = default;
  Boolean CalcStyle(TCSSStyleSheet* Styles) override { return TElement::CalcStyle(Styles); }
  // Fills all three outputs and returns true, so the picture has a fixed 2:1 ratio. The expected
  // sizes below rest on it: a width of 100 gives a height of 50, a height of 30 gives a width of
  // 60.
  Boolean HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) override {
    Width = 200;
    Height = 100;
    HasRatio = true;
    return true;
  }
};

HT_DEFINE_CLASS(TIntrinsicBox)

TIntrinsicBox* AddIntrinsicBox(THtDocument* Doc, TElement* Parent, const String& Id) {
  // The unique_ptr owns the box until release() just before Add. The id has to be set before the
  // caller restyles, or an #img rule would not match.
  std::unique_ptr<TIntrinsicBox> box = Construct<TIntrinsicBox>();
  box->SetTag(u"img");
  box->TagType = htIdent;
  box->SetAttr(u"id", Id);
  // Set by hand, because this element is built directly and does not come out of the parsed
  // markup.
  box->Document = Doc;
  TIntrinsicBox* raw = box.release();
  Parent->Add(raw);  // the child list owns it now
  return raw;
}

// The container of every case: 500 wide and 400 high, both known before layout.
void MakeDefiniteContainer(TElement* C) {
  // Writes the results of a layout straight into the element. Call it after styling and before the
  // box step under test, which reads these values from the container.
  C->InnerWidth = 500;
  C->InnerHeight = 400;
  C->OuterRect = {0, 0, 500, 400};
  // This assignment replaces all the flags. The "known" bits matter as much as the sizes: without
  // them a percentage falls back to auto sizing even though InnerWidth and InnerHeight hold
  // numbers.
  C->SizeFlags = szWidthFixed | szWidthKnown | szHeightFixed | szHeightKnown;
}

// ---- Widths ------------------------------------------------------------------------------------------------------

struct TWidthCase {
  // Also becomes the test's name once punctuation and spaces turn into underscores, so names must
  // still differ after that.
  const char* Name;
  const char16_t* Css;  // declarations of div#t inside div#c
  // Expected content width, without padding, border or margin.
  Single InnerWidth;
};

// The container is 500 wide. Border-box with a declared width gives 200 - 20 - 4 = 176. Auto width
// gives 500 - 20 - 4 - 10 = 466 under either box-sizing. The absolute row gives 500 - 10 - 20 =
// 470: its padding and margin are not taken off, which would make it 450.
const TWidthCase kWidthCases[] = {
    {"border-box takes padding and border off the declared width",
     u"box-sizing: border-box; width: 200px; padding: 10px; border: 2px solid", 176},
    {"border-box with auto width fills the container less every delta",
     u"box-sizing: border-box; padding: 10px; border: 2px solid; margin: 0 5px", 466},
    {"content-box auto width fills the container less every delta", u"padding: 10px; border: 2px solid; margin: 0 5px",
     466},
    {"a declared content width", u"width: 300px; padding: 10px", 300},
    {"padding-box takes the padding off the declared width", u"box-sizing: padding-box; width: 200px; padding: 10px",
     180},
    {"a percentage of a known container", u"width: 50%", 250},
    {"min-width raises a declared width", u"width: 100px; min-width: 150px", 150},
    {"max-width lowers an auto width", u"max-width: 120px", 120},
    {"absolute with both offsets spans the container's border box less them",
     u"position: absolute; left: 10px; right: 20px; padding: 7px; margin: 3px", 470},
    // Hostile widths give finite sizes within the limit.
    {"a huge width stops at the size limit", u"width: 1e30px", static_cast<Single>(UnlimitedSize)},
    {"a negative width ends at the minimum width", u"width: -50px", 0},
};

class WidthTable : public ::testing::TestWithParam<TWidthCase> {};

TEST_P(WidthTable, GivesTheInnerWidth) {
  const TWidthCase& c = GetParam();
  // The leading String makes the + operators concatenate. Two bare literals or pointers could not
  // be added.
  auto doc = StyledDocument(u"<div id=c><div id=t></div></div>", String(u"#t {") + c.Css + u"}");
  TElement* container = ById(doc.get(), u"c");
  TElement* t = ById(doc.get(), u"t");
  // If t were sized against another element, the numbers written into c would play no part and the
  // expected widths would mean nothing.
  ASSERT_EQ(t->Container, container);
  MakeDefiniteContainer(container);
  // The pass starts at t and not at its container, so t reads the hand-written 500 x 400.
  t->CalcBoxes(nullptr);
  EXPECT_EQ(t->InnerWidth, c.InnerWidth);
  // Needed for the huge width above all: the margin box is computed from the inner size and could
  // overflow even where InnerWidth is within the limit.
  EXPECT_TRUE(std::isfinite(t->OuterRect.Right));
  EXPECT_TRUE(std::isfinite(t->OuterRect.Bottom));
}

INSTANTIATE_TEST_SUITE_P(Widths, WidthTable, ::testing::ValuesIn(kWidthCases),
                         [](const ::testing::TestParamInfo<TWidthCase>& I) {
                           std::string n = I.param.Name;
                           // GoogleTest accepts only letters, digits and underscores here and
                           // rejects duplicates. "min-width raises" becomes "min_width_raises".
                           // The cast to unsigned char below is needed because isalnum is
                           // undefined for negative char values.
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(BoxWidth, ADeclaredWidthIncludesTheVerticalScrollBar) {
  auto doc = StyledDocument(u"<div id=c><div id=t></div></div>", u"#t {width: 300px; overflow-y: scroll}");
  TElement* c = ById(doc.get(), u"c");
  TElement* t = ById(doc.get(), u"t");
  MakeDefiniteContainer(c);
  // The overflow data is attached and its bar switched on by hand, since no earlier layout pass
  // has decided whether the bar shows. Ownership moves to the element.
  t->SetOverflow(std::make_unique<TOverflowData>(t));
  t->Overflow()->VVisible = true;
  // Guards the arithmetic below: 300 - 17 = 283. If the bar's width changed, this line would fail
  // first and show why.
  ASSERT_EQ(t->VScrollBarWidth(), 17);
  t->CalcBoxes(nullptr);
  EXPECT_EQ(t->InnerWidth, 283);
  // The margin box keeps the declared 300: the bar lies inside it.
  EXPECT_EQ(t->OuterRect.Right - t->OuterRect.Left, 300);
}

TEST(BoxWidth, APercentageInAShrinkToFitContainerIsIgnored) {
  auto doc = StyledDocument(u"<div id=c><div id=t></div></div>", u"#c {float: left} #t {width: 50%; padding: 4px}");
  TElement* c = ById(doc.get(), u"c");
  TElement* t = ById(doc.get(), u"t");
  // The width is a number but is not marked as known, so 50% must not turn into 150. The result is
  // the auto width, 300 - 4 - 4 = 292.
  c->InnerWidth = 300;
  c->SizeFlags = 0;  // a float's width is not known before its content
  t->CalcBoxes(nullptr);
  // Being unknown carries over: a percentage that could not be resolved leaves t's own width not
  // known either.
  EXPECT_FALSE(t->SizeFlags & szWidthKnown);
  // Sized like an auto width: the available width less the deltas.
  EXPECT_EQ(t->InnerWidth, 292);
}

TEST(BoxWidth, ShrinkToFitStaysBetweenTheContentWidths) {
  auto doc = StyledDocument(u"<div id=c><div id=t><p id=p></p></div></div>", u"#t {display: inline-block}");
  TElement* c = ById(doc.get(), u"c");
  TElement* t = ById(doc.get(), u"t");
  MakeDefiniteContainer(c);
  // The flow is created by hand so that its content widths can be chosen freely, without laying
  // out the paragraph.
  t->CreateSelfFlow();
  // The result is the available width, held between these two: 500 available gives 120, 100 gives
  // 100, and 10 gives 80, because content is not squeezed below its minimum.
  t->SelfFlow->MinWidth = 80;
  t->SelfFlow->MaxContentWidth = 120;
  // False means that the width came from the content and is not definite, although InnerWidth has
  // been set.
  EXPECT_FALSE(t->CalcStyleWidth(0, 0, static_cast<Single>(UnlimitedSize)));
  EXPECT_EQ(t->InnerWidth, 120);
  c->InnerWidth = 100;
  (void)t->CalcStyleWidth(0, 0, static_cast<Single>(UnlimitedSize));
  EXPECT_EQ(t->InnerWidth, 100);
  c->InnerWidth = 10;
  (void)t->CalcStyleWidth(0, 0, static_cast<Single>(UnlimitedSize));
  EXPECT_EQ(t->InnerWidth, 80);
}

TEST(BoxWidth, TheUserSizeWinsWhileTheElementIsResized) {
  auto doc = StyledDocument(u"<div id=c><div id=t></div></div>", u"#t {width: 300px; height: 50px}");
  TElement* c = ById(doc.get(), u"c");
  TElement* t = ById(doc.get(), u"t");
  MakeDefiniteContainer(c);
  // The user's size applies to the one element named here, and overrides both declared sizes, 300
  // and 50.
  doc->SizingElement = t;
  doc->FUserWidth = 222;
  doc->FUserHeight = 111;
  t->CalcBoxes(nullptr);
  EXPECT_EQ(t->InnerWidth, 222);
  EXPECT_EQ(t->InnerHeight, 111);
  // Cleared before the document goes away, so that it does not keep pointing at one of its own
  // elements.
  doc->SizingElement = nullptr;
}

// ---- Heights -----------------------------------------------------------------------------------------------------

TEST(BoxHeight, TheBodyWithAutoHeightFillsItsParent) {
  auto doc = StyledDocument(u"<div id=c><div id=b></div></div>",
                            u"#b {padding: 5px; border: 1px solid; margin: 2px 0 3px}");
  TElement* c = ById(doc.get(), u"c");
  TElement* b = ById(doc.get(), u"b");
  MakeDefiniteContainer(c);
  // CalcStyleHeight is called directly and takes the vertical margins from these fields, so they
  // are filled in to match the style.
  b->MarginTop = 2;
  b->MarginBottom = 3;
  doc->BodyElement = b;
  // True although the height is auto: for the body it follows from the parent's known height, not
  // from the content. The result is 400 - 10 - 2 - 5 = 383.
  EXPECT_TRUE(b->CalcStyleHeight());
  EXPECT_EQ(b->InnerHeight, 400 - 10 - 2 - 5);
  // Makes the document its own body again, so no pointer to b is left behind.
  doc->BodyElement = doc.get();
}

TEST(BoxHeight, BorderBoxSubtractionAppliesToAnAutoHeightToo) {
  auto doc = StyledDocument(u"<div id=c><div id=t></div></div>",
                            u"#t {box-sizing: border-box; padding: 10px; border: 2px solid}");
  TElement* c = ById(doc.get(), u"c");
  TElement* t = ById(doc.get(), u"t");
  MakeDefiniteContainer(c);
  // Plays the part of a finished content layout. The border-box deltas come off it as they would
  // off a declared height: 100 - 20 - 4 = 76.
  t->ContentHeight = 100;
  EXPECT_FALSE(t->CalcStyleHeight());
  EXPECT_EQ(t->InnerHeight, 76);
}

TEST(BoxHeight, AbsoluteWithBothOffsetsSpansTheContainer) {
  auto doc = StyledDocument(u"<div id=c><div id=t></div></div>",
                            u"#c {padding: 8px} #t {position: absolute; top: 10px; bottom: 30%}");
  TElement* c = ById(doc.get(), u"c");
  TElement* t = ById(doc.get(), u"t");
  MakeDefiniteContainer(c);
  EXPECT_TRUE(t->CalcStyleHeight());
  // 400 + the container's vertical paddings (16) - 10 - 30% of its inner height (120).
  EXPECT_EQ(t->InnerHeight, 286);
}

TEST(BoxHeight, APercentageOfAnUnknownHeightIsTheContentHeight) {
  auto doc = StyledDocument(u"<div id=c><div id=t></div></div>", u"#t {height: 50%}");
  TElement* c = ById(doc.get(), u"c");
  TElement* t = ById(doc.get(), u"t");
  c->InnerHeight = 400;
  // InnerHeight is 400 but the height flags are missing, so 50% must not become 200. The flags
  // decide whether a percentage resolves, not the number.
  c->SizeFlags = szWidthFixed | szWidthKnown;
  t->ContentHeight = 33;
  EXPECT_FALSE(t->CalcStyleHeight());
  EXPECT_EQ(t->InnerHeight, 33);
}

// ---- Intrinsic sizes ---------------------------------------------------------------------------------------------

struct TIntrinsicCase {
  const char* Name;
  const char16_t* Css;
  // Expected content size. The padding of the border-box row is not part of it.
  Single Width, Height;
};

// The 2:1 ratio fills in whichever size is missing, after the limits: max-width cuts 100 to 80 and
// the height follows to 40. With both sizes declared the ratio is dropped. Border-box then takes 5
// + 5 off each axis: 100 x 70 becomes 90 x 60.
const TIntrinsicCase kInlineIntrinsicCases[] = {
    {"the picture's own size", u"", 200, 100},
    {"a width keeps the ratio", u"width: 100px", 100, 50},
    {"max-width lowers the width and keeps the ratio", u"width: 100px; max-width: 80px", 80, 40},
    {"a height keeps the ratio", u"height: 30px", 60, 30},
    {"both sizes are taken as they are", u"width: 10px; height: 70px", 10, 70},
    {"border-box takes the padding off both", u"width: 100px; height: 70px; padding: 5px; box-sizing: border-box", 90,
     60},
};

class InlineIntrinsicTable : public ::testing::TestWithParam<TIntrinsicCase> {};

TEST_P(InlineIntrinsicTable, SizesTheReplacedBox) {
  const TIntrinsicCase& c = GetParam();
  // Inline (sized from the picture first) and inline-block (sized like any box, the picture filling in): the same
  // answers.
  for (const char16_t* display : {u"inline", u"inline-block"}) {
    SCOPED_TRACE(Utf16ToUtf8(display));
    // A fresh document for each display value, so that rules and blocks of the first round cannot
    // affect the second.
    auto doc = StyledDocument(u"<div id=c></div>");
    TElement* container = ById(doc.get(), u"c");
    TIntrinsicBox* img = AddIntrinsicBox(doc.get(), container, u"img");
    doc->ParseStyles(String(u"#img {display: ") + display + u"; " + c.Css + u"}");
    // The image was added and the rule parsed after the document had been styled, so the styles
    // have to be computed again before sizes are read.
    RestyleDocument(doc.get());
    MakeDefiniteContainer(container);
    img->CalcBoxes(nullptr);
    EXPECT_EQ(img->InnerWidth, c.Width);
    EXPECT_EQ(img->InnerHeight, c.Height);
    // An assertion that stops the test, because the next line reads block 0.
    ASSERT_EQ(img->LineBlocks->Count(), 1);
    const THtLineBlock* b = img->LineBlocks->GetBlock(0);
    EXPECT_EQ(b->Start, 1);
    EXPECT_EQ(b->Count, 1);
    // The whole height lies above the baseline, so a replaced box rests on it with its bottom
    // edge, unlike the plain inline-blocks in the baseline cases.
    EXPECT_EQ(b->Ascent, b->LogicalHeight);
    // The block includes padding, the inner height does not: 60 + 10 = 70 in the border-box row.
    // The search works because that row alone has padding. A new row with padding but no
    // border-box would need this expression changed.
    EXPECT_EQ(b->LogicalHeight, c.Height + (c.Css[0] && String(c.Css).find(u"border-box") != String::npos ? 10 : 0));
    // Converted to String to compare the text; comparing the pointers would not be reliable.
    if (String(display) == u"inline") {
      // The content is the picture as sized.
      EXPECT_EQ(img->ContentWidth, c.Width);
      EXPECT_EQ(img->ContentHeight, c.Height);
      EXPECT_EQ(b->Bidi, bdNeutral);
    } else {
      EXPECT_EQ(b->LogicalHeight, img->OuterRect.Bottom - img->OuterRect.Top);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Intrinsic, InlineIntrinsicTable, ::testing::ValuesIn(kInlineIntrinsicCases),
                         [](const ::testing::TestParamInfo<TIntrinsicCase>& I) {
                           std::string n = I.param.Name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(IntrinsicSize, ABlockReplacedBoxKeepsItsRatioUnderMaxWidth) {
  auto doc = StyledDocument(u"<div id=c></div>");
  TElement* container = ById(doc.get(), u"c");
  TIntrinsicBox* img = AddIntrinsicBox(doc.get(), container, u"img");
  doc->ParseStyles(u"#img {display: block; max-width: 80px}");
  RestyleDocument(doc.get());
  MakeDefiniteContainer(container);
  img->CalcBoxes(nullptr);
  EXPECT_EQ(img->InnerWidth, 80);
  EXPECT_EQ(img->InnerHeight, 40);
  // Both axes are definite without any content layout: the width from the picture and its limit,
  // the height from the ratio, 80 / 2 = 40.
  EXPECT_TRUE(img->SizeFlags & szWidthKnown);
  EXPECT_TRUE(img->SizeFlags & szHeightKnown);
}

TEST(IntrinsicSize, TheDocumentScaleAndTheZoomMultiplyIt) {
  auto doc = StyledDocument(u"<div id=c></div>");
  TElement* container = ById(doc.get(), u"c");
  TIntrinsicBox* img = AddIntrinsicBox(doc.get(), container, u"img");
  RestyleDocument(doc.get());
  MakeDefiniteContainer(container);
  // Set after styling and still effective, so the zoom is read during the box step: 200 x 0.5 =
  // 100 and 100 x 0.5 = 50.
  doc->FZoom = 0.5f;
  img->CalcBoxes(nullptr);
  EXPECT_EQ(img->InnerWidth, 100);
  EXPECT_EQ(img->InnerHeight, 50);
}

// ---- Blocks ------------------------------------------------------------------------------------------------------

TEST(BoxBlocks, AnInlineWithoutChildrenStillGetsBothBlocks) {
  auto doc = StyledDocument(u"<div id=c><span id=s></span></div>", u"#s {margin: 0 4px; padding: 0 3px}");
  TElement* c = ById(doc.get(), u"c");
  TElement* s = ById(doc.get(), u"s");
  MakeDefiniteContainer(c);
  s->CalcBoxes(nullptr);
  ASSERT_EQ(s->LineBlocks->Count(), 2);
  const THtLineBlock* open = s->LineBlocks->GetBlock(0);
  const THtLineBlock* close = s->LineBlocks->GetBlock(1);
  // With no children the opening block takes no room, although the span has a left margin of 4 and
  // a left padding of 3. With text, as in the next test, the opening block carries those edges.
  EXPECT_EQ(open->LogicalWidth, 0);
  EXPECT_EQ(open->LogicalHeight, 0);
  EXPECT_EQ(open->Ascent, 0);
  EXPECT_TRUE(open->Flags.Contains(trfInlineStart));
  // No line break may follow the opening block, so it stays on the line of whatever comes next.
  EXPECT_TRUE(open->Flags.Contains(trfProhibitRightBreak));
  EXPECT_TRUE(close->Flags.Contains(trfInlineEnd));
  EXPECT_EQ(close->LogicalWidth, 7);  // right margin and end padding
  EXPECT_EQ(open->Bidi, bdNeutral);
  EXPECT_EQ(close->Bidi, bdNeutral);
  // A second pass reuses both blocks.
  s->CalcBoxes(nullptr);
  EXPECT_EQ(s->LineBlocks->Count(), 2);
}

TEST(BoxBlocks, AnInlineWithTextTakesItsLineHeightFromItsFont) {
  auto doc = StyledDocument(u"<div id=c><span id=s>text</span></div>",
                            u"#c {font-size: 20px} #s {border-top: 2px solid; padding-left: 3px; margin-left: 4px}");
  TElement* c = ById(doc.get(), u"c");
  TElement* s = ById(doc.get(), u"s");
  // The pass starts at c here, so it is c's own container that needs definite sizes.
  MakeDefiniteContainer(AsElement(c->Container));
  c->CalcBoxes(nullptr);
  ASSERT_EQ(s->LineBlocks->Count(), 2);
  const THtLineBlock* open = s->LineBlocks->GetBlock(0);
  // The test canvas: line height 1.2 and ascent 0.8 of the font height.
  EXPECT_FLOAT_EQ(s->InnerHeight, 24);
  EXPECT_FLOAT_EQ(open->LogicalHeight, 24);
  // The font size of 20 is inherited from c: 20 x 1.2 = 24 for the line and 20 x 0.8 = 16 for the
  // ascent. The top border of 2 raises the ascent but not the block's height. The comparison
  // allows for rounding, since 1.2 and 0.8 have no exact binary form.
  EXPECT_FLOAT_EQ(open->Ascent, 16 + 2);
  EXPECT_FLOAT_EQ(open->LogicalWidth, 4 + 3);
  // Opening block, the text, closing block: one chain in the container's flow.
  ASSERT_NE(c->SelfFlow, nullptr);
  EXPECT_EQ(c->SelfFlow->FirstBlock, open);
  EXPECT_EQ(c->SelfFlow->LastBlock, s->LineBlocks->GetBlock(1));
  EXPECT_TRUE(open->NextBlock()->IsText());
  // The container's content widths come from the chain: "text" is 4 x 10 pixels, plus the opening edges.
  EXPECT_FLOAT_EQ(c->SelfFlow->MaxContentWidth, 47);
  EXPECT_FLOAT_EQ(c->MaxContentWidth(), 47);
}

TEST(ContentWidth, AFixedWidthIsTheMinimumAndMaxWidthCapsTheMaximum) {
  auto doc = StyledDocument(u"<div id=c><div id=w>a b</div><div id=m>aaaa bbbb cccc</div></div>",
                            u"#w {width: 300px} #m {max-width: 50px}");
  TElement* c = ById(doc.get(), u"c");
  MakeDefiniteContainer(AsElement(c->Container));
  c->CalcBoxes(nullptr);
  TElement* w = ById(doc.get(), u"w");
  TElement* m = ById(doc.get(), u"m");
  ASSERT_NE(w->SelfFlow, nullptr);
  ASSERT_NE(m->SelfFlow, nullptr);
  // The declared 300 is reported as the minimum although "a b" needs far less, so a shrink-to-fit
  // ancestor cannot go below it.
  EXPECT_EQ(w->SelfFlow->MinWidth, 300);
  EXPECT_EQ(w->MinContentWidth(), 300);
  // The three words alone would take 96, so the 50 comes from max-width. The minimum below is one
  // word of four characters at 8 each, 32, and is under the cap.
  EXPECT_EQ(m->SelfFlow->MaxContentWidth, 50);
  // The widest word stays the minimum.
  EXPECT_FLOAT_EQ(m->SelfFlow->MinWidth, 32);
}

TEST(BoxBlocks, ABlockStandsForItsMarginBox) {
  auto doc = StyledDocument(u"<div id=c><div id=t></div></div>",
                            u"#t {width: 100px; height: 40px; padding: 5px; border: 1px solid; margin: 0 2px}");
  TElement* c = ById(doc.get(), u"c");
  TElement* t = ById(doc.get(), u"t");
  MakeDefiniteContainer(c);
  // The style says a vertical margin of 0, yet the block's height includes 3 + 4. The box step
  // takes the vertical margins from these fields and does not reload them from the style.
  t->MarginTop = 3;
  t->MarginBottom = 4;
  t->CalcBoxes(nullptr);
  ASSERT_EQ(t->LineBlocks->Count(), 1);
  const THtLineBlock* b = t->LineBlocks->GetBlock(0);
  // The margin box: width 100 + 10 + 2 + 4 = 116, height 40 + 10 + 2 + 7 = 59.
  EXPECT_EQ(b->LogicalWidth, 100 + 10 + 2 + 4);
  EXPECT_EQ(b->LogicalHeight, 40 + 10 + 2 + 7);
  EXPECT_EQ(b->Ascent, b->LogicalHeight);
  EXPECT_TRUE(b->Flags.Contains(trfBlock));
  EXPECT_FALSE(b->Flags.Contains(trfProcessed));
  EXPECT_TRUE(t->SizeFlags & szWidthFixed);
}

struct TBaselineCase {
  const char* Name;
  const char16_t* Html;
  const char16_t* Css;
  // Expected distance from the top of the block to its baseline.
  Single Ascent;
};

// Height 40 + padding 2 + 6 + border 1 + 1: the block is 50 high (an inline box's margins lie outside its block).
const TBaselineCase kBaselineCases[] = {
    {"an inline-block with children sits above its bottom edges", u"<div id=t><b></b></div>", u"", 50 - 6 - 5 - 1 - 3},
    {"an empty inline-block sits below its top edges", u"<div id=t></div>", u"", 50 - 1 - 3},
    {"vertical-align middle halves it", u"<div id=t></div>", u"vertical-align: middle", (50 - 1 - 3) / 2.0f},
};

class BaselineTable : public ::testing::TestWithParam<TBaselineCase> {};

TEST_P(BaselineTable, GivesTheProvisionalBaseline) {
  const TBaselineCase& c = GetParam();
  // The markup of each case has to contain an element with id t, which is looked up and styled
  // below.
  auto doc = StyledDocument(String(u"<div id=c>") + c.Html + u"</div>",
                            String(u"#t {display: inline-block; width: 10px; height: 40px; padding: 2px 0 6px;"
                                   u" border: 1px solid; ") +
                                c.Css + u"}");
  TElement* container = ById(doc.get(), u"c");
  TElement* t = ById(doc.get(), u"t");
  MakeDefiniteContainer(container);
  // Chosen unequal, so that swapping top and bottom would show in the ascent. They change the
  // ascent while the block's height stays 50.
  t->MarginTop = 3;
  t->MarginBottom = 5;
  t->CalcBoxes(nullptr);
  const THtLineBlock* b = t->LineBlocks->GetBlock(0);
  EXPECT_EQ(b->LogicalHeight, 50);
  // With a child: 50 - 6 - 5 - 1 - 3 = 35. Without children the bottom padding and margin are not
  // taken off: 50 - 1 - 3 = 46. Middle halves that to 23.
  EXPECT_EQ(b->Ascent, c.Ascent);
  EXPECT_EQ(b->Start, 1);
  EXPECT_EQ(b->Count, 1);
  EXPECT_TRUE(b->Flags.Contains(trfBreakBefore));
  EXPECT_TRUE(b->Flags.Contains(trfBreakAfter));
}

INSTANTIATE_TEST_SUITE_P(Baselines, BaselineTable, ::testing::ValuesIn(kBaselineCases),
                         [](const ::testing::TestParamInfo<TBaselineCase>& I) {
                           std::string n = I.param.Name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(BoxBlocks, AFloatRaisesTheMinimumWidthOfItsBlockContainersFlow) {
  auto doc = StyledDocument(u"<div id=c><div id=f></div></div>",
                            u"#c {overflow: hidden} #f {float: left; width: 150px; padding: 0 5px}");
  TElement* c = ById(doc.get(), u"c");
  TElement* f = ById(doc.get(), u"f");
  TElement* root = AsElement(c->Container);
  ASSERT_NE(root, nullptr);
  MakeDefiniteContainer(root);
  // Starting at c lets the pass reach the float as a child and carry its width up into c's flow.
  c->CalcBoxes(nullptr);
  ASSERT_NE(c->SelfFlow, nullptr);
  // Holds because of overflow: hidden, which makes c the block container for the floats inside it.
  // Otherwise the float's width would be asked of an element further out.
  ASSERT_EQ(f->BlockContainer(), c);
  // The float's full width counts, 150 + 5 + 5 = 160. It is a lower bound, so other content may
  // push the minimum higher.
  EXPECT_GE(c->SelfFlow->MinWidth, 160);
  // The float's block is at least its minimum content width wide.
  EXPECT_GE(f->LineBlocks->GetBlock(0)->LogicalWidth, 160);
}

TEST(BoxBlocks, AHiddenChildGetsNoBox) {
  auto doc = StyledDocument(u"<div id=c><p id=h></p><p id=v></p></div>", u"#h {display: none}");
  TElement* c = ById(doc.get(), u"c");
  TElement* root = AsElement(c->Container);
  MakeDefiniteContainer(root);
  // Run from the parent, so this covers the walk over the children: the hidden one is left without
  // blocks while its sibling gets one.
  c->CalcBoxes(nullptr);
  EXPECT_EQ(ById(doc.get(), u"h")->LineBlocks->Count(), 0);
  EXPECT_EQ(ById(doc.get(), u"v")->LineBlocks->Count(), 1);
}

TEST(BoxBlocks, ADestroyedElementIsSkipped) {
  auto doc = StyledDocument(u"<div id=c><p id=t></p></div>");
  TElement* t = ById(doc.get(), u"t");
  // CalcBoxes is called on t itself, so it has to check the flag on its own element and return
  // before creating a block.
  t->Flags.Include(efDestroying);
  t->CalcBoxes(nullptr);
  EXPECT_EQ(t->LineBlocks->Count(), 0);
  // Taken off again so that the document is torn down with t in its normal state.
  t->Flags.Exclude(efDestroying);
}

TEST(FlexItems, AreTheInFlowChildrenOfABlockFlexContainer) {
  auto doc = StyledDocument(
      u"<div id=f><p id=a></p><p id=b></p><p id=n></p></div><div id=i><p id=c></p></div>",
      u"#f {display: flex} #b {position: absolute} #n {display: none} #i {display: inline-flex}");
  // Decided from styles alone, with no layout pass. b is out of flow, n has no box, c's parent is
  // inline-flex, and f is itself the container, with a parent that is not flex.
  EXPECT_TRUE(ById(doc.get(), u"a")->IsFlexItem());
  EXPECT_FALSE(ById(doc.get(), u"b")->IsFlexItem());
  EXPECT_FALSE(ById(doc.get(), u"n")->IsFlexItem());
  EXPECT_FALSE(ById(doc.get(), u"c")->IsFlexItem());
  EXPECT_FALSE(ById(doc.get(), u"f")->IsFlexItem());
}

// ---- Hostile sizes ---------------------------------------------------------------------------------------------

// Chat CSS may ask for anything; the box step answers finite sizes within the limit for all of it.
TEST(HostileSizes, GiveFiniteBoxes) {
  // The values lie close to the largest Single, about 3.4e38, so sums such as width plus both
  // paddings overflow to infinity unless limited first, and subtracting infinities gives NaN.
  // Other rows contradict themselves (minimum above maximum) or go negative.
  const char16_t* cases[] = {
      u"width: 1e38px; padding: 1e38px; border: 1e38px solid; margin: 1e38px",
      u"width: -1e38px; padding: -5px; margin: -1e38px",
      u"min-width: 1e38px; max-width: -1e38px",
      u"height: 1e38%; min-height: 1e38px",
      u"width: 1e38%; height: -1e38px; box-sizing: border-box; padding: 1e37px",
      u"display: inline-block; width: 3e38px",
      u"position: absolute; left: 1e38px; right: -1e38px; top: 1e38px; bottom: 1e38px",
      u"float: left; width: 1e38px; margin: 0 1e38px",
      u"zoom: 1e30; width: 1e30px",
      u"width: calc(1e38px * 10)",
  };
  for (const char16_t* css : cases) {
    SCOPED_TRACE(Utf16ToUtf8(String(css)));
    // The same declarations go on parent and child, so extreme sizes also meet in nesting, where
    // the child resolves against an already limited parent.
    auto doc = StyledDocument(u"<div id=c><div id=t><p id=p>x</p></div></div>",
                              String(u"#t {") + css + u"} #p {" + css + u"}");
    TElement* c = ById(doc.get(), u"c");
    MakeDefiniteContainer(c);
    c->CalcBoxes(nullptr);
    for (const char16_t* id : {u"t", u"p"}) {
      TElement* e = ById(doc.get(), id);
      for (Single v : {e->InnerWidth, e->InnerHeight, e->OuterRect.Left, e->OuterRect.Top, e->OuterRect.Right,
                       e->OuterRect.Bottom, e->MinContentWidth(), e->MaxContentWidth()})
        EXPECT_TRUE(std::isfinite(v)) << Utf16ToUtf8(String(id)) << " " << v;
      // Blocks are checked as well as boxes, because they hold their own sums of edges and could
      // overflow separately.
      for (Integer i = 0; i < e->LineBlocks->Count(); ++i) {
        const THtLineBlock* b = e->LineBlocks->GetBlock(i);
        EXPECT_TRUE(std::isfinite(b->LogicalWidth) && std::isfinite(b->LogicalHeight) && std::isfinite(b->Ascent));
      }
    }
  }
}

// ---- The document's pass up to the box step ----------------------------------------------------------------------

TEST(DocumentLayout, TheBoxStepSizesTheTreeFromTheClientArea) {
  auto doc = StyledDocument(u"<div id=a><div id=b></div></div>", u"#a {padding: 0 10px} #b {margin: 0 5px}");
  // Presents the styles as up to date before the pass, so that the case is about sizing.
  doc->Changed = false;
  doc->SetStyleCalculated(true);
  doc->CalcSize(640, 480);
  EXPECT_EQ(doc->ClientWidth, 640);
  // The root is its own container, so a walk up the Container chain has to stop at the document
  // and not wait for null.
  EXPECT_EQ(doc->Container, doc.get());
  ASSERT_NE(doc->FRootFlow, nullptr);
  EXPECT_EQ(doc->InnerWidth, 640);
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  // Stated relative to a, so it holds whatever a itself was given: only b's margins of 5 + 5 come
  // off.
  EXPECT_EQ(b->InnerWidth, a->InnerWidth - 10);
  EXPECT_EQ(doc->LineBlocks->Count(), 1);
  EXPECT_FALSE(doc->Calculating);
  // A second pass reuses flows and blocks.
  doc->CalcSize(320, 200);
  EXPECT_EQ(doc->InnerWidth, 320);
  // The block is reused; a pass that appended a new one would make the list grow with each resize.
  EXPECT_EQ(doc->LineBlocks->Count(), 1);
}

TEST(DocumentLayout, AMediaQueryFollowsTheClientWidth) {
  auto doc = StyledDocument(u"<div id=a></div>", u"#a {width: 300px} @media (max-width: 500px) {#a {width: 100px}}");
  TElement* a = ById(doc.get(), u"a");
  doc->CalcSize(800, 600);
  EXPECT_EQ(a->InnerWidth, 300);
  doc->CalcSize(400, 600);
  EXPECT_EQ(a->InnerWidth, 100);
  // Going wide again checks that the media rule is withdrawn, not just applied once. While it
  // matches it wins by coming later with equal specificity.
  doc->CalcSize(640, 600);
  EXPECT_EQ(a->InnerWidth, 300);
}

TEST(DocumentLayout, AStyleChangeIsTakenUpByTheNextPass) {
  auto doc = StyledDocument(u"<div id=a></div>", u"#a {width: 300px} #a.narrow {width: 120px}");
  TElement* a = ById(doc.get(), u"a");
  doc->CalcSize(800, 600);
  EXPECT_EQ(a->InnerWidth, 300);
  // No restyle is requested here and the next pass has the same client size, so the new width can
  // come only from the class change being noticed.
  a->AddClass(u"narrow");
  doc->CalcSize(800, 600);
  EXPECT_EQ(a->InnerWidth, 120);
  // The pass clears the flag once it has taken up the change.
  EXPECT_FALSE(doc->Changed);
}

}  // namespace
}  // namespace ht
