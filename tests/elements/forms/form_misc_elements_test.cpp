// Labels, fieldsets, frames, framesets and comments, and the tags the forms module registers.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "elements/forms/form_misc_elements.h"
#include "elements/forms/input_element.h"
#include "elements/forms/select_element.h"
#include "elements/forms/textarea_element.h"
#include "layout/element_style.h"
#include "layout/paint_test_helpers.h"
#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

using testing::TPaintedDocument;

const char16_t* const kCss = u"body { margin: 0; font-size: 16px } label { display: block; height: 20px }";

// An input that toggles on every release it sees, as a check box does.
class TToggleInput : public TBaseInputElement {
  HT_DECLARE_CLASS(TToggleInput, TBaseInputElement)

 public:
  TToggleInput() = default;
  Boolean HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) override {
    Width = 20;
    Height = 20;
    HasRatio = false;
    return true;
  }
  void DoMouseDown(Integer X, Integer Y, Boolean Down, Boolean& Ignore, TShiftState Shift) override {
    inherited::DoMouseDown(X, Y, Down, Ignore, Shift);
    if (!Down) ++Toggles;
  }
  Integer Toggles = 0;
};
HT_DEFINE_CLASS(TToggleInput)

// A document whose element of id Slot is followed by a toggling input tagged "input" with id "c".
struct TLabelDocument : TPaintedDocument {
  TLabelDocument(const String& Html, const char16_t* Slot) : TPaintedDocument(Html, kCss) {
    TElement* slot = Get(Slot);
    auto input = Construct<TToggleInput>();
    input->SetTag(u"input");
    input->SetAttr(u"id", u"c");
    Input = input.get();
    slot->Parent()->InsertAfter(slot, input.release());
    Settle();
  }
  void Settle() {
    Doc->RecalcIndexes();
    Doc->RecalcStyles();
    Doc->CalcSize(800, 600);
    Paint();
  }
  void Click(Integer X, Integer Y) {
    Doc->OnMouseDown(X, Y, true, TShiftState{ssLeft});
    Doc->OnMouseDown(X, Y, false, TShiftState{ssLeft});
  }
  TToggleInput* Input = nullptr;
};

TEST(FormElements, EachTagHasItsClass) {
  TPaintedDocument d(u"<p>x</p>");
  const struct {
    const char16_t* Tag;
    const TClassMeta* Class;
  } cases[] = {{u"frameset", TFrameSetElement::ClassRef()}, {u"frame", TFrameElement::ClassRef()},
               {u"label", THtLabelElement::ClassRef()},      {u"!", THtCommentElement::ClassRef()},
               {u"fieldset", TFieldSetElement::ClassRef()},  {u"select", TSelectElement::ClassRef()},
               {u"textarea", TTextAreaElement::ClassRef()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Tag));
    std::unique_ptr<TElement> e = d.Doc->CreateElement(c.Tag);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ClassType(), c.Class);
  }
}

TEST(LabelElement, AClickOnTheLabelOrOnTheBoxInsideItTogglesTheBoxOnce) {
  TLabelDocument d(u"<label id=l><span id=slot></span> the text of the label</label>", u"slot");
  TElement* label = d.Get(u"l");
  ASSERT_TRUE(Is<THtLabelElement>(label));
  EXPECT_EQ(static_cast<THtLabelElement*>(label)->Target(), d.Input);
  // The text, right of the box.
  d.Click(200, 10);
  EXPECT_EQ(d.Input->Toggles, 1);
  // The box itself: the label passes on neither the press nor the release a second time.
  d.Click(10, 10);
  EXPECT_EQ(d.Input->Toggles, 2);
  EXPECT_FALSE(d.Input->Style()->CurrentPC.Contains(pcActive));
}

TEST(LabelElement, ARealCheckBoxInsideOrNamedByALabelTogglesOncePerClick) {
  TPaintedDocument d(u"<label id=l>wrapping text <input id=in type=checkbox></label>"
                     u"<label id=f for=out>naming text</label><input id=out type=checkbox>",
                     kCss);
  auto* in = static_cast<TInputElement*>(d.Get(u"in"));
  auto* out = static_cast<TInputElement*>(d.Get(u"out"));
  ASSERT_TRUE(Is<TInputElement>(in) && Is<TInputElement>(out));
  d.Paint();  // hit testing finds what was painted
  const auto click = [&](TElement* E, Single DX) {
    const TRectF r = E->Rects(0);
    const Integer x = static_cast<Integer>(E->RealLeft() + r.Left + DX), y = static_cast<Integer>(E->RealTop() + r.Top + 5);
    d.Doc->OnMouseDown(x, y, true, TShiftState{ssLeft});
    d.Doc->OnMouseDown(x, y, false, TShiftState{ssLeft});
  };
  click(d.Get(u"l"), 4);  // the label's text
  EXPECT_TRUE(in->Checked());
  click(in, 4);  // the box inside the label
  EXPECT_FALSE(in->Checked());
  click(d.Get(u"f"), 4);
  EXPECT_TRUE(out->Checked());
  EXPECT_FALSE(in->Checked());
}

TEST(LabelElement, ForNamesTheTargetAndANameOfNoElementForwardsNothing) {
  TLabelDocument d(u"<div><span id=slot></span></div><label id=l for=c>for the box</label>"
                   u"<label id=n for=nothing>names nothing</label>",
                   u"slot");
  EXPECT_EQ(static_cast<THtLabelElement*>(d.Get(u"l"))->Target(), d.Input);
  EXPECT_EQ(static_cast<THtLabelElement*>(d.Get(u"n"))->Target(), nullptr);
  TElement* l = d.Get(u"l");
  d.Click(100, static_cast<Integer>(l->RealTop() + l->OuterRect.Top + 10));
  EXPECT_EQ(d.Input->Toggles, 1);
  TElement* n = d.Get(u"n");
  d.Click(100, static_cast<Integer>(n->RealTop() + n->OuterRect.Top + 10));
  EXPECT_EQ(d.Input->Toggles, 1);
}

TEST(LabelElement, LabelsThatNameThemselvesOrEachOtherPassAClickOnOnce) {
  TLabelDocument d(u"<label id=a for=b>first<span id=slot></span></label><label id=b for=a>second</label>"
                   u"<label id=self for=self>self</label>",
                   u"slot");
  TElement* a = d.Get(u"a");
  d.Click(200, static_cast<Integer>(a->RealTop() + a->OuterRect.Top + 10));
  TElement* self = d.Get(u"self");
  d.Click(200, static_cast<Integer>(self->RealTop() + self->OuterRect.Top + 10));
  // The ring ends; the box inside the first label is no label's target and stays as it is.
  EXPECT_EQ(d.Input->Toggles, 0);
  EXPECT_FALSE(a->Style()->CurrentPC.Contains(pcActive));
}

TEST(LabelElement, ThePointerOverTheLabelShowsItsInputHovered) {
  TLabelDocument d(u"<label id=l><span id=slot></span> hover here</label>", u"slot");
  d.Doc->OnMouseMove(200, 10, TShiftState());
  EXPECT_TRUE(d.Get(u"l")->Style()->CurrentPC.Contains(pcHover));
  EXPECT_TRUE(d.Input->Style()->CurrentPC.Contains(pcHover));
  d.Doc->OnMouseMove(600, 500, TShiftState());
  EXPECT_FALSE(d.Get(u"l")->Style()->CurrentPC.Contains(pcHover));
  EXPECT_FALSE(d.Input->Style()->CurrentPC.Contains(pcHover));
}

// ---- Fieldset ---------------------------------------------------------------------------------------------------

TFieldSetElement* FieldSet(TPaintedDocument& D) { return static_cast<TFieldSetElement*>(D.Get(u"f")); }

TEST(FieldSetElement, TheNotchIsTheLegendsWidthFromItsLeftOrSixPixelsWiderFromTheRight) {
  const struct {
    const char16_t* Legend;
    Single Start, End;
  } cases[] = {
      // The default legend sits 20 px right of the border box's left edge: the notch is exactly its width.
      {u"<legend id=g style=\"width: 50px\">T</legend>", 20, 70},
      {u"<legend id=g style=\"width: 50px; left: 5px\">T</legend>", 5, 55},
      // From the right (right: 20px): e = inner width 300 + border 1 + padding 10 - 20 + 3, s = e - 50 - 6.
      {u"<legend id=g align=right style=\"width: 50px\">T</legend>", 238, 294},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Legend));
    TPaintedDocument d(String(u"<fieldset id=f style=\"width: 300px; padding: 10px\">") + c.Legend +
                           u"<p>content</p></fieldset>",
                       kCss);
    TFieldSetElement* f = FieldSet(d);
    EXPECT_EQ(f->Legend(), d.Get(u"g"));
    Single s = 0, e = 0;
    ASSERT_TRUE(f->NotchLimits(s, e));
    EXPECT_EQ(s, c.Start);
    EXPECT_EQ(e, c.End);
    // The border is painted through a clip that leaves the notch out, inside a saved state.
    const std::vector<std::string> lines = d.Paint();
    const std::vector<std::string> clips = testing::Calls(lines, "IntersectClip");
    ASSERT_FALSE(clips.empty());
    // The polygon runs from 100 px outside the box along the top to the notch, down the legend's height, across the
    // notch and back up.
    const std::string notch = " h" + std::to_string(static_cast<int>(c.End - c.Start)) + " v-";
    EXPECT_NE(clips.front().find("path(\"M"), std::string::npos) << clips.front();
    EXPECT_NE(clips.front().find(notch), std::string::npos) << clips.front();
  }
}

TEST(FieldSetElement, TheLegendIsPaintedOnceAndAFieldsetWithoutOneHasItsPlainBorder) {
  TPaintedDocument d(u"<fieldset id=f><p>body text</p><legend id=g>Legend text</legend></fieldset>", kCss);
  const std::vector<std::string> lines = d.Paint();
  // Once, at the place the walk gives it (two lines of text: two runs).
  std::vector<std::string> legendRuns;
  for (const std::string& l : testing::Calls(lines, "DrawString"))
    if (l.find("Legend text") != std::string::npos) legendRuns.push_back(l);
  EXPECT_EQ(legendRuns.size(), 2u);
  TPaintedDocument plain(u"<fieldset id=f><p>body text</p></fieldset>", kCss);
  EXPECT_EQ(FieldSet(plain)->Legend(), nullptr);
  Single s = 0, e = 0;
  EXPECT_FALSE(FieldSet(plain)->NotchLimits(s, e));
  EXPECT_TRUE(testing::Calls(plain.Paint(), "IntersectClip").empty());
}

TEST(FieldSetElement, ALegendThatLeavesIsForgottenAndTheNextBoxPassFindsTheNewOne) {
  TPaintedDocument d(u"<fieldset id=f><legend id=g>Old</legend><p>body</p></fieldset>", kCss);
  TFieldSetElement* f = FieldSet(d);
  ASSERT_EQ(f->Legend(), d.Get(u"g"));
  // Freed with no layout in between: painting must not reach the old legend.
  f->DeleteChild(d.Get(u"g"));
  EXPECT_EQ(f->Legend(), nullptr);
  const std::vector<std::string> lines = d.Paint();
  EXPECT_LT(testing::TextAt(lines, "Old"), 0);
  f->InsertHTML(u"<legend id=h>New</legend>");
  d.Doc->RecalcIndexes();
  d.Doc->RecalcStyles();
  d.Doc->CalcSize(800, 600);
  EXPECT_EQ(f->Legend(), d.Get(u"h"));
  // The whole content replaced: the reference goes with it.
  f->SetInnerHTML(u"<p>no legend now</p>");
  d.Doc->RecalcIndexes();
  d.Doc->RecalcStyles();
  d.Doc->CalcSize(800, 600);
  EXPECT_EQ(f->Legend(), nullptr);
  EXPECT_TRUE(testing::Calls(d.Paint(), "IntersectClip").empty());
}

// ---- Frames -----------------------------------------------------------------------------------------------------

TFrameSetElement* FrameSet(TPaintedDocument& D) { return static_cast<TFrameSetElement*>(D.Get(u"fs")); }

TEST(FrameSetElement, RowsAndColsAreReadItemByItem) {
  const struct {
    const char16_t* Attr;
    Boolean IsRows;
    std::vector<TMeasureUnit> Units;
    std::vector<Single> Values;
  } cases[] = {
      {u"rows=\"20%, *, 100\"", true, {muPercent, muNone, muNone}, {20, 0, 100}},
      {u"cols=\"50px,2*\"", false, {muPX, muNone}, {50, 2}},
      {u"rows=\"\"", true, {}, {}},
      {u"rows=\" , ,, \"", true, {}, {}},
      {u"cols=\"abc\"", false, {muNone}, {0}},
      // A closing parenthesis ends the list.
      {u"rows=\"10, 20) 30\"", true, {muNone, muNone}, {10, 20}},
      // Numbers out of range or without digits never fail the list (the value is whatever the length reads).
      {u"rows=\"1e999, -5, nan\"", true, {muNone, muNone, muNone}, {NAN, -5, NAN}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Attr));
    TPaintedDocument d(String(u"<frameset id=fs ") + c.Attr + u"><frame></frameset>", kCss);
    TFrameSetElement* fs = FrameSet(d);
    EXPECT_EQ(fs->IsRows, c.IsRows);
    ASSERT_EQ(fs->Rows.size(), c.Units.size());
    for (size_t i = 0; i < c.Units.size(); ++i) {
      EXPECT_EQ(fs->Rows[i].MUnit(), c.Units[i]) << i;
      if (!std::isnan(c.Values[i])) EXPECT_EQ(fs->Rows[i].Value(), c.Values[i]) << i;
    }
  }
}

TEST(FrameSetElement, AVeryLongListIsReadOnlyUpToTheBound) {
  String list;
  for (Integer i = 0; i < TFrameSetElement::MaxSizeItems * 3; ++i) list += u"1,";
  TPaintedDocument d(u"<frameset id=fs cols=\"" + list + u"\"></frameset>", kCss);
  EXPECT_EQ(static_cast<Integer>(FrameSet(d)->Rows.size()), TFrameSetElement::MaxSizeItems);
}

TEST(FrameSetElement, FrameIndexCountsOnlyFramesAndNestedFramesets) {
  TPaintedDocument d(u"<frameset id=fs><frame id=a src=\"one.html\"><p id=p>x</p><frameset id=n></frameset>"
                     u"<span>y</span><frame id=c></frameset><frame id=out>",
                     kCss);
  TFrameSetElement* fs = FrameSet(d);
  EXPECT_EQ(fs->FrameIndex(d.Get(u"a")), 0);
  EXPECT_EQ(fs->FrameIndex(d.Get(u"n")), 1);
  EXPECT_EQ(fs->FrameIndex(d.Get(u"c")), 2);
  EXPECT_EQ(fs->FrameIndex(d.Get(u"p")), -1);
  EXPECT_EQ(fs->FrameIndex(d.Get(u"out")), -1);
  EXPECT_EQ(fs->FrameIndex(nullptr), -1);
  // The source is kept as the frame's content; nothing is loaded.
  EXPECT_EQ(d.Get(u"a")->Content(), u"one.html");
}

TEST(FrameSetElement, SizesAnswerPerFrameAndAResizeGivesTheDifferenceToTheNextFrame) {
  TPaintedDocument d(u"<frameset id=fs cols=\"*,*,*\"><frame id=a><frame id=b><frame id=c></frameset>", kCss);
  TFrameSetElement* fs = FrameSet(d);
  TElement *a = d.Get(u"a"), *b = d.Get(u"b"), *c = d.Get(u"c");
  // Nothing fills the sizes from the lengths: every answer is 0 and a resize changes nothing.
  EXPECT_EQ(fs->FrameSize(b), 0);
  EXPECT_EQ(fs->FrameLeft(c), 0);
  fs->UpdateSize(a, 50, 10);
  EXPECT_TRUE(fs->Sizes.empty());
  fs->Sizes = {100, 200, 300};
  EXPECT_EQ(fs->FrameSize(b), 200);
  EXPECT_EQ(fs->FrameLeft(a), 0);
  EXPECT_EQ(fs->FrameLeft(c), 300);
  EXPECT_EQ(fs->FrameLeft(d.Doc->Body()), 0);
  EXPECT_EQ(fs->FrameSize(d.Doc->Body()), 0);
  const struct {
    TElement* E;
    Integer W, H;
    std::vector<Integer> Sizes;
  } steps[] = {
      {b, 150, 999, {100, 150, 350}},  // cols: the width counts, the next frame takes the rest
      {a, 130, 0, {130, 120, 350}},
      {c, 10, 10, {130, 120, 350}},    // the last frame has no neighbour to give to
      {b, 0, 40, {130, 120, 350}},     // a width of 0 changes nothing
  };
  for (const auto& s : steps) {
    fs->UpdateSize(s.E, s.W, s.H);
    EXPECT_EQ(fs->Sizes, s.Sizes);
  }
  fs->ParseSizes(u"1,1", true);
  fs->UpdateSize(a, 999, 30);
  EXPECT_EQ(fs->Sizes, (std::vector<Integer>{30, 220, 350}));
  // Extreme sizes saturate instead of wrapping.
  fs->Sizes = {0, INT32_MIN, 0};
  fs->UpdateSize(a, 999, INT32_MAX);
  EXPECT_EQ(fs->Sizes[1], INT32_MIN);
}

// ---- Comments ---------------------------------------------------------------------------------------------------

TEST(CommentElement, ACommentStaysInTheTreeButIsNeverPainted) {
  TPaintedDocument d(u"<style>* { display: block !important }</style><p id=p>seen<!-- secret --></p>", kCss);
  TElement* p = d.Get(u"p");
  TElement* comment = nullptr;
  for (Integer i = 0; i < p->Count(); ++i)
    if (Is<THtCommentElement>(p->GetNode(i))) comment = AsElement(p->GetNode(i));
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->BaseStyle()->Display(), dsNone);
  const std::vector<std::string> lines = d.Paint();
  EXPECT_GE(testing::TextAt(lines, "seen"), 0);
  for (const std::string& l : lines) EXPECT_EQ(l.find("secret"), std::string::npos) << l;
  EXPECT_NE(p->GetOuterHTML().find(u"<!-- secret -->"), String::npos);
  // Made by code, before any style pass, it is already out of layout.
  std::unique_ptr<TElement> made = d.Doc->CreateElement(u"!");
  EXPECT_EQ(made->BaseStyle()->Display(), dsNone);
}

// ---- Child lists ------------------------------------------------------------------------------------------------

TEST(ElementList, GetElementAnswersTheChildAndRaisesOutsideTheList) {
  TPaintedDocument d(u"<div id=d><p id=a>a</p><p id=b>b</p></div>", kCss);
  TElementList* list = d.Get(u"d")->Elements();
  EXPECT_EQ(list->GetElement(0), d.Get(u"a"));
  EXPECT_EQ(list->GetElement(1), d.Get(u"b"));
  EXPECT_THROW(list->GetElement(2), EListError);
  EXPECT_THROW(list->GetElement(-1), EListError);
}

}  // namespace
}  // namespace ht
