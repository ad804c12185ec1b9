// The math element of documents: a replaced element sized by its formula (laid out with the element's font size),
// painted in its text colour inside its content box and clip, rebuilt when its inner HTML is set; hostile markup
// (nested math elements, huge formulas, margins) stays inside the element's own box.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "canvas/fonts.h"
#include "elements/html_math_element.h"
#include "layout/line_blocks.h"
#include "layout/paint_test_helpers.h"
#include "mathml/math_document.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using testing::Calls;
using testing::StartsWith;
using testing::TPaintedDocument;

THtMathElement* MathById(TPaintedDocument& D, const char16_t* Id) {
  TElement* e = D.Get(Id);
  return e && Is<THtMathElement>(e) ? static_cast<THtMathElement*>(e) : nullptr;
}

std::string Joined(const std::vector<std::string>& Lines) {
  std::string out;
  for (const std::string& l : Lines) out += l + "\n";
  return out;
}

// The index of the first line starting with Prefix, -1 when none.
int LineAt(const std::vector<std::string>& Lines, const std::string& Prefix) {
  for (size_t i = 0; i < Lines.size(); ++i)
    if (StartsWith(Lines[i], Prefix)) return static_cast<int>(i);
  return -1;
}

TEST(MathElement, AFormulaInAParagraphTakesItsFontSizeAndIsAsLargeAsItsRoundedSize) {
  TPaintedDocument d(u"<p style=\"font-size: 20px\">a <math id=m><mfrac><mi>x</mi><mi>y</mi></mfrac></math> b</p>");
  THtMathElement* m = MathById(d, u"m");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->MathDoc, nullptr);
  EXPECT_EQ(m->MathDoc->InitialFontSize, 20);
  ASSERT_NE(m->MathDoc->GetElement(0)->Font, nullptr);
  EXPECT_FLOAT_EQ(m->MathDoc->GetElement(0)->Font->FHeight, 20);
  EXPECT_TRUE(m->IsReplacedElement());
  EXPECT_FLOAT_EQ(m->InnerWidth, std::round(m->MathDoc->OuterWidth()));
  EXPECT_FLOAT_EQ(m->InnerHeight, std::round(m->MathDoc->InnerHeight));
  // The formula on the test canvas: a fraction of two 12 px tokens (10 px and their margins), 24 + 4 + 24 high.
  EXPECT_FLOAT_EQ(m->InnerWidth, 14);
  EXPECT_FLOAT_EQ(m->InnerHeight, 52);
  // The math element's own children are the formula's text: they are not painted as the document's text.
  const auto lines = d.Paint();
  EXPECT_EQ(Calls(lines, "DrawString").size(), 4u) << Joined(lines);
  EXPECT_GE(LineAt(lines, "DrawString \"x\" 2,0,14,24 font(\"Arial\",20,2)"), 0) << Joined(lines);
}

TEST(MathElement, InlineAndDisplayFormulasBothPaint) {
  TPaintedDocument d(u"<p>one <math id=i><msqrt><mi>x</mi></msqrt></math> two</p>"
                     u"<math id=b style=\"display: block\"><msup><mi>e</mi><mn>2</mn></msup></math><p>three</p>");
  const auto lines = d.Paint();
  THtMathElement* inl = MathById(d, u"i");
  THtMathElement* block = MathById(d, u"b");
  ASSERT_TRUE(inl && block);
  EXPECT_GT(inl->InnerWidth, 0);
  EXPECT_GT(block->InnerHeight, 0);
  EXPECT_EQ(block->InnerWidth, std::round(block->MathDoc->OuterWidth()));
  EXPECT_GE(LineAt(lines, "DrawPath"), 0) << Joined(lines);  // the radical
  EXPECT_GE(testing::TextAt(lines, "e"), 0) << Joined(lines);
  EXPECT_GE(testing::TextAt(lines, "2"), 0) << Joined(lines);
  // The block formula sits between the paragraphs.
  const TRectF r = block->GetBoundingClientRect();
  EXPECT_GT(r.Top, d.Get(u"i")->GetBoundingClientRect().Top);
  // Neither formula's MathML children are laid out as text of the document: no line blocks below them.
  int children = 0;
  for (TElement* e = d.Doc.get(); e; e = e->NextElement()) {
    TElement* p = e->Parent();
    while (p && !Is<THtMathElement>(p)) p = p->Parent();
    if (!p) continue;
    ++children;
    EXPECT_FALSE(e->LineBlocks && e->LineBlocks->Count() > 0) << Utf16ToUtf8(e->Tag());
    // Nor styled one by one: they count as styled, so no style pass waits for them.
    EXPECT_TRUE(e->StyleCalculated()) << Utf16ToUtf8(e->Tag());
  }
  EXPECT_GE(children, 6);
  // A change inside the formula's markup asks for no work that never ends: the next pass settles.
  d.Get(u"i")->Elements()->GetElement(0)->SetAttribute(u"style", u"color: red");
  d.Doc->CalcSize(800, 600);
  EXPECT_GE(testing::TextAt(d.Paint(), "x"), 0);
}

TEST(MathElement, TheTextColourPaintsTheBarAndTheLetters) {
  TPaintedDocument d(u"<p><math id=m style=\"color: red\"><mfrac><mi>x</mi><mi>y</mi></mfrac></math></p>");
  const auto lines = d.Paint();
  for (const char* want : {"DrawString \"x\"", "DrawString \"y\"", "DrawLine pen(#ffff0000,1)"}) {
    const int at = LineAt(lines, want);
    ASSERT_GE(at, 0) << want << "\n" << Joined(lines);
    if (StartsWith(want, "DrawString")) EXPECT_NE(lines[at].find("style(Color=#ffff0000)"), std::string::npos);
  }
}

TEST(MathElement, SettingTheInnerHtmlReplacesTheFormula) {
  TPaintedDocument d(u"<p><math id=m><mi>x</mi></math></p>");
  THtMathElement* m = MathById(d, u"m");
  ASSERT_NE(m, nullptr);
  m->SetInnerHTML(u"<mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow>");
  ASSERT_NE(m->MathDoc, nullptr);
  d.Doc->CalcSize(800, 600);
  const auto lines = d.Paint();
  EXPECT_LT(testing::TextAt(lines, "x"), 0) << Joined(lines);
  for (const char* t : {"a", "+", "b"}) EXPECT_GE(testing::TextAt(lines, t), 0) << t << "\n" << Joined(lines);
  EXPECT_FLOAT_EQ(m->InnerWidth, std::round(m->MathDoc->OuterWidth()));
}

TEST(MathElement, AChangeToTheFormulasMarkupShowsAtTheNextLayout) {
  // An editor's undo puts markup back with SetOuterHTML; other edits set a child's inner HTML, text or attributes.
  struct Case {
    const char* Name;
    void (*Edit)(TElement* Child);
    const char* Shown;  // text the formula paints afterwards
    const char* Gone;   // text or call it no longer paints
  };
  const Case cases[] = {
      {"inner HTML", [](TElement* c) { c->SetInnerHTML(u"zz"); }, "DrawString \"zz\"", "DrawString \"x\""},
      {"outer HTML", [](TElement* c) { c->SetOuterHTML(u"<mn>77</mn>"); }, "DrawString \"77\"",
       "DrawString \"x\""},
      {"inner text", [](TElement* c) { c->SetInnerText(u"qq"); }, "DrawString \"qq\"", "DrawString \"x\""},
      {"attribute", [](TElement* c) { c->Parent()->SetAttribute(u"linethickness", u"0"); }, "DrawString \"x\"",
       "DrawLine"},
  };
  for (const Case& k : cases) {
    TPaintedDocument d(u"<p><math id=m><mfrac><mi id=a>x</mi><mi>y</mi></mfrac></math></p>");
    THtMathElement* m = MathById(d, u"m");
    ASSERT_NE(m, nullptr);
    ASSERT_GE(LineAt(d.Paint(), k.Gone), 0) << k.Name;
    k.Edit(d.Get(u"a"));
    d.Doc->CalcSize(800, 600);
    const auto lines = d.Paint();
    EXPECT_GE(LineAt(lines, k.Shown), 0) << k.Name << "\n" << Joined(lines);
    EXPECT_LT(LineAt(lines, k.Gone), 0) << k.Name << "\n" << Joined(lines);
    EXPECT_FLOAT_EQ(m->InnerWidth, std::round(m->MathDoc->OuterWidth())) << k.Name;
  }
}

TEST(MathElement, ARestyleOfTheElementKeepsItsFormula) {
  TPaintedDocument d(u"<p id=p><math id=m><mfrac><mi>x</mi><mi>y</mi></mfrac></math></p>");
  THtMathElement* m = MathById(d, u"m");
  ASSERT_NE(m, nullptr);
  const TMathDocument* before = m->MathDoc.get();
  const Single width = m->InnerWidth;
  d.Get(u"p")->SetAttribute(u"style", u"font-size: 40px");
  d.Doc->CalcSize(800, 600);
  EXPECT_EQ(m->MathDoc.get(), before);  // laid out again at the new size, not read again
  EXPECT_EQ(m->MathDoc->InitialFontSize, 40);
  EXPECT_GT(m->InnerWidth, width);
}

TEST(MathElement, AnEmptyMathElementIsADottedSquareShrunkByASixth) {
  TPaintedDocument d(u"<p style=\"font-size: 24px\"><math id=m></math></p>");
  THtMathElement* m = MathById(d, u"m");
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->InnerWidth, 24);
  EXPECT_FLOAT_EQ(m->InnerHeight, 24);
  const auto lines = d.Paint();
  const auto boxes = Calls(lines, "DrawRectangle");
  ASSERT_EQ(boxes.size(), 1u) << Joined(lines);
  EXPECT_EQ(boxes[0], "DrawRectangle pen(#aa000000,1,Style=hpsDot) 4 4 16 16");
}

TEST(MathElement, WithoutAFormulaTheIntrinsicSizeIsLeftAloneAndNothingPaints) {
  auto m = Construct<THtMathElement>();
  Integer w = 7, h = 9;
  Boolean ratio = true;
  EXPECT_TRUE(m->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 9);
  EXPECT_TRUE(ratio);
  m->DrawInnerElements(nullptr, THtDrawInfo{});  // no document, no formula: nothing happens
}

// ---- Hardening ----------------------------------------------------------------------------------------------------

TEST(MathElementHostile, TheFormulaPaintsInTheContentBoxAndIsClippedNearIt) {
  // Margin, border and padding come before the content box, as for a picture.
  TPaintedDocument d(u"<p style=\"font-size: 20px; margin: 0\">ab<math id=m style=\"margin-left: 40px; "
                     u"padding: 3px; border: 2px solid black\"><mfrac linethickness=\"100000px\"><mi>x</mi>"
                     u"<mi>y</mi></mfrac></math>cd</p>");
  THtMathElement* m = MathById(d, u"m");
  ASSERT_NE(m, nullptr);
  const auto lines = d.Paint();
  const TRectF box = m->InnerRect();
  const int clip = LineAt(lines, "IntersectClip ");
  const int move = LineAt(lines, "MatrixTransform matrix(1,0,0,1,");
  const int text = testing::TextAt(lines, "x");
  ASSERT_TRUE(clip >= 0 && move > clip && text > move) << Joined(lines);
  // The clip: the content box grown by half the formula's 20 px font on each side.
  String expected;
  WriteRectF(expected, TRectF{box.Left - 10, box.Top - 10, box.Right + 10, box.Bottom + 10});
  EXPECT_EQ(lines[clip], "IntersectClip " + Utf16ToUtf8(expected)) << Joined(lines);
  // The translation: the content box's corner (text "ab" is 20 px; then margin 40, border 2, padding 3).
  EXPECT_FLOAT_EQ(box.Left, 65);
  EXPECT_EQ(lines[move].rfind("MatrixTransform matrix(1,0,0,1,65,", 0), 0u) << lines[move];
  // The bar asked for is drawn, but only inside the clip, which the state restores afterwards.
  const int bar = LineAt(lines, "DrawLine pen(#ff000000,10000)");
  EXPECT_TRUE(bar > move && testing::ClippedAt(lines, static_cast<size_t>(bar))) << Joined(lines);
  EXPECT_FALSE(testing::ClippedAt(lines, static_cast<size_t>(testing::TextAt(lines, "cd")))) << Joined(lines);
}

TEST(MathElementHostile, NestedMathElementsBuildNoFormulaOfTheirOwn) {
  String html = u"<p>";
  for (int i = 0; i < 120; ++i) html += u"<math id=m" + IntToStr(i) + u"><mrow>";
  html += u"<mi>x</mi>";
  for (int i = 0; i < 120; ++i) html += u"</mrow></math>";
  TPaintedDocument d(html + u"</p>");
  THtMathElement* outer = MathById(d, u"m0");
  ASSERT_NE(outer, nullptr);
  EXPECT_NE(outer->MathDoc, nullptr);
  for (int i = 1; i < 120; ++i) {
    THtMathElement* inner = MathById(d, (u"m" + IntToStr(i)).c_str());
    ASSERT_NE(inner, nullptr) << i;
    EXPECT_EQ(inner->MathDoc, nullptr) << i;
  }
  // The outer formula shows the letter once.
  const auto lines = d.Paint();
  EXPECT_EQ(Calls(lines, "DrawString").size(), 1u) << Joined(lines);
}

TEST(MathElementHostile, IntrinsicSizesSaturateAtTheLengthBound) {
  // A megabyte of text at 10,000 px is about 5e9 px wide on the test canvas.
  String text(1 << 20, u'm');
  TPaintedDocument d(u"<p><math id=m><mi style=\"font-size: 10000px\">" + text + u"</mi></math></p>");
  THtMathElement* m = MathById(d, u"m");
  ASSERT_NE(m, nullptr);
  Integer w = 0, h = 0;
  Boolean ratio = true;
  EXPECT_TRUE(m->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(w, 1 << 30);
  EXPECT_EQ(h, 12000);  // the line height of 10,000 px
  EXPECT_FALSE(ratio);
  EXPECT_LE(m->InnerWidth, static_cast<Single>(1 << 30));
  (void)d.Paint();
}

}  // namespace
}  // namespace ht
