// Layout on the test canvas (a character is 0.5 h wide, the ascent 0.8 h, a line 1.2 h, h the font height in
// pixels): fonts and their sizes, and the boxes of every class's rule.
#include <gtest/gtest.h>

#include <string>

#include "canvas/fonts.h"
#include "math_test_helpers.h"

namespace ht {
namespace {

using mathtest::At;
using mathtest::LaidOut;
using mathtest::Utf8;

// Returns -1 for an element without a font, so a part that layout didn't reach shows up as a
// failed comparison and not as a null dereference.
Single FontSize(const TMathElement* E) { return E->Font ? E->Font->FHeight : -1; }

TEST(MathFonts, TokensShrinkByLevelAndScriptContexts) {
  // At takes child indexes from the root down: {1} is the outer msup, {1, 1} its mrow, {1, 1, 1}
  // the msup inside that, and the last index 0 or 1 picks its base a or its script b.
  auto doc = LaidOut(u"<math><mi>x</mi><msup><mi>x</mi><mrow><mi>y</mi><msup><mi>a</mi><mi>b</mi></msup></mrow>"
                     u"</msup></math>");
  EXPECT_FLOAT_EQ(FontSize(At(*doc, {0})), 26);
  EXPECT_EQ(At(*doc, {0})->Font->FFamily, u"Arial");
  EXPECT_TRUE(At(*doc, {0})->Font->FStyle.Contains(hfsItalic));
  EXPECT_FLOAT_EQ(FontSize(At(*doc, {1, 0})), 26 * 0.72f);          // 18.72: the base, one script level
  EXPECT_FLOAT_EQ(FontSize(At(*doc, {1, 1})), 26 * 0.72f);          // the script's context font, unrounded
  EXPECT_FLOAT_EQ(FontSize(At(*doc, {1, 1, 0})), 19 * 0.72f);       // 13.68: 18.72 rounded, times 0.72
  EXPECT_FLOAT_EQ(FontSize(At(*doc, {1, 1, 1, 0})), 19 * 0.72f * 0.72f);
  // This comes to 13 * 0.5184 = 6.74 px, so a token can be smaller than the eight pixels that
  // bound a script context.
  EXPECT_FLOAT_EQ(FontSize(At(*doc, {1, 1, 1, 1})), 13 * 0.72f * 0.72f);  // its context: 18.72 x 0.72, rounded
}

TEST(MathFonts, ScriptContextsNeverFallBelowEightPixels) {
  // Without a floor the contexts would go 26, 18.72, 13.48, 9.70, 6.99, so twelve levels run well
  // past the point where the bound takes hold.
  auto doc = LaidOut(mathtest::Nested(u"<msub><mi>x</mi><mrow>", u"<mi>y</mi>", u"</mrow></msub>", 12));
  Single smallest = 1000;
  // Looks at the mrow contexts alone, because tokens are scaled down once more from their context
  // and may lie under the bound. If no mrow were found, smallest would stay 1000 and the check
  // below would fail.
  for (TMathElement* e = doc.get(); e; e = e->NextInOrder())
    if (e->Tag() == u"mrow") smallest = std::min(smallest, FontSize(e));
  EXPECT_FLOAT_EQ(smallest, MinScriptFontSize);
  // The root index: 0.71 of the point size, rounded, and never below 8 either.
  auto root = LaidOut(u"<math><mroot><mi>x</mi><mrow><mn>3</mn></mrow></mroot></math>");
  EXPECT_FLOAT_EQ(FontSize(At(*root, {0, 1})), 14);  // 26 px = 19.5 pt; 13.845 rounds to 14
  // 12 px is 9 pt; 0.71 of that is 6.39, which the lower bound lifts to 8.
  auto small = LaidOut(u"<math><mroot><mi>x</mi><mrow><mn>3</mn></mrow></mroot></math>", 12);
  EXPECT_FLOAT_EQ(FontSize(At(*small, {0, 1})), 8);
}

TEST(MathFonts, VariantsSizesAndStyleAttributes) {
  // A mi starts out italic. The variants "normal" and "bold" take that away, "monospace" changes
  // the family and keeps it, and "Bold" isn't recognised because of its capital, so the default
  // italic stays.
  const struct {
    const char16_t* Xml;
    const char16_t* Family;
    // The expected height in pixels. 0 isn't a size but a mark for the one case whose styled token
    // is the script of an msup; the loop then looks at {0, 1} and expects 20 * 0.72 = 14.4, since
    // a size from a style is still scaled by the script level.
    Single Size;
    const char* Style;
  } cases[] = {
      {u"<math><mn>1</mn></math>", u"Arial", 26, ""},
      {u"<math><MI>x</MI></math>", u"Arial", 26, ""},  // only "mi" is italic
      {u"<math><mi mathvariant=\"normal\">x</mi></math>", u"Arial", 26, ""},
      {u"<math><mi mathvariant=\"bold\">x</mi></math>", u"Arial", 26, "b"},
      {u"<math><mo mathvariant=\"bold-italic\">x</mo></math>", u"Arial", 26, "bi"},
      {u"<math><mi mathvariant=\"monospace\">x</mi></math>", u"Courier New", 26, "i"},
      {u"<math><mi mathvariant=\"Bold\">x</mi></math>", u"Arial", 26, "i"},
      {u"<math><mn mathsize=\"small\">1</mn></math>", u"Arial", 18, ""},
      {u"<math><mn style=\"font-size: 12px; font-weight: bold\">1</mn></math>", u"Arial", 12, "b"},
      {u"<math><mn style=\"font-size: 9pt; font-style: italic; font-family: Times New Roman\">1</mn></math>",
       u"Times New Roman", 12, "i"},
      {u"<math><msup><mi>x</mi><mn style=\"font-size: 20px\">2</mn></msup></math>", u"Arial", 0, ""},
      // Sizes from outside text are held to 1 .. 10,000 pixels.
      {u"<math><mn style=\"font-size: -5px\">1</mn></math>", u"Arial", 1, ""},
      {u"<math><mn style=\"font-size: 0\">1</mn></math>", u"Arial", 1, ""},
      {u"<math><mn style=\"font-size: 1e30px\">1</mn></math>", u"Arial", 10000, ""},
      {u"<math><mn style=\"font-size: 2em\">1</mn></math>", u"Arial", 1, ""},
      {u"<math><mn style=\"font-size: 12.6px\">1</mn></math>", u"Arial", 13, ""},
  };
  for (const auto& c : cases) {
    auto doc = LaidOut(c.Xml);
    TMathElement* token = At(*doc, {0});
    if (c.Size == 0) token = At(*doc, {0, 1});
    // An ASSERT, because the checks after it dereference Font.
    ASSERT_NE(token->Font, nullptr) << Utf8(c.Xml);
    EXPECT_EQ(Utf8(token->Font->FFamily), Utf8(c.Family)) << Utf8(c.Xml);
    EXPECT_FLOAT_EQ(token->Font->FHeight, c.Size == 0 ? 20 * 0.72f : c.Size) << Utf8(c.Xml);
    // Bold is added before italic, so the Style column has to spell both as "bi".
    std::string style;
    if (token->Font->FStyle.Contains(hfsBold)) style += "b";
    if (token->Font->FStyle.Contains(hfsItalic)) style += "i";
    EXPECT_EQ(style, c.Style) << Utf8(c.Xml);
  }
}

TEST(MathLayout, TokensRowsAndPlaceholders) {
  auto doc = LaidOut(u"<math><mi>ab</mi><mrow/><ph/></math>");
  const TMathElement* ab = At(*doc, {0});
  // Two characters of 13 px. The outer width adds the token's margin of 1 px on both sides, and
  // the centre is half the line height of 31.2.
  EXPECT_FLOAT_EQ(ab->InnerWidth, 26);
  EXPECT_FLOAT_EQ(ab->OuterWidth(), 28);
  EXPECT_FLOAT_EQ(ab->InnerHeight, 31.2f);
  EXPECT_FLOAT_EQ(ab->Ascent, 20.8f);
  EXPECT_FLOAT_EQ(ab->Center, 15.6f);
  const TMathElement* empty = At(*doc, {1});
  // An empty row still takes up room: a square with the font height as its side, not the 31.2 px
  // of a text line.
  EXPECT_FLOAT_EQ(empty->InnerWidth, 26);
  EXPECT_FLOAT_EQ(empty->InnerHeight, 26);
  EXPECT_FLOAT_EQ(empty->OuterRect.Left, 28);
  // The row's baseline: its centre (15.6) plus the most any child's baseline lies above its centre (7.8).
  EXPECT_NEAR(empty->OuterRect.Top, 2.6f, 1e-4);
  const TMathElement* ph = At(*doc, {2});
  EXPECT_FLOAT_EQ(ph->OuterWidth(), 28);
  // The outer widths of the token, the empty row and the placeholder. The row adds 26 and not 28
  // because rows have no margins.
  EXPECT_FLOAT_EQ(doc->InnerWidth, 28 + 26 + 28);
  EXPECT_FLOAT_EQ(doc->OuterRect.Right, doc->InnerWidth);
}

TEST(MathLayout, FractionsStackOnTheirAxis) {
  auto doc = LaidOut(u"<math><mi>x</mi><mfrac><mi>ab</mi><mi>c</mi></mfrac></math>");
  const TMathElement* frac = At(*doc, {1});
  const TMathElement* num = At(*doc, {1, 0});
  const TMathElement* den = At(*doc, {1, 1});
  // The parts of a fraction keep the full font size: "ab" is 2 * 13 + 2 = 28 px wide and "c" is 13
  // + 2 = 15.
  EXPECT_FLOAT_EQ(frac->InnerWidth, 28);                   // the wider part
  EXPECT_FLOAT_EQ(frac->InnerHeight, 31.2f * 2 + 5.2f);    // both parts and 2u
  EXPECT_FLOAT_EQ(frac->Center, 31.2f + 2.6f);             // u below the numerator
  EXPECT_FLOAT_EQ(frac->Ascent, 0);
  EXPECT_EQ(frac->VAlign, vaMiddle);
  EXPECT_TRUE(num->Separate);
  EXPECT_TRUE(den->Separate);
  EXPECT_FLOAT_EQ(den->OuterRect.Top, 31.2f + 5.2f);
  EXPECT_FLOAT_EQ(den->OuterRect.Left, (28 - 15) / 2.0f);  // centred
  // On the row's axis: the token's middle is level with the fraction's axis.
  const TMathElement* x = At(*doc, {0});
  EXPECT_FLOAT_EQ(x->OuterRect.Top + x->Center, frac->OuterRect.Top + frac->Center);
  auto bevelled = LaidOut(u"<math><mfrac bevelled=\"true\"><mn>1</mn><mn>2</mn></mfrac></math>");
  const TMathElement* b = At(*bevelled, {0});
  // Both outer widths of 15 plus 13 px (5u) for the slanted bar. The same 13 px push the
  // denominator down, which makes the height 31.2 + 13 = 44.2.
  EXPECT_FLOAT_EQ(b->InnerWidth, 15 + 15 + 13);
  EXPECT_FLOAT_EQ(b->InnerHeight, 31.2f + 13);
  EXPECT_FLOAT_EQ(At(*bevelled, {0, 1})->OuterRect.Left, 15 + 13);
  EXPECT_FLOAT_EQ(At(*bevelled, {0, 1})->OuterRect.Top, 13);
}

TEST(MathLayout, TablesAreSpacedGrids) {
  auto doc = LaidOut(u"<math><mtable><mtr><mtd><mi>x</mi></mtd></mtr><mtr><mtd><mi>yyy</mi></mtd></mtr>"
                     u"</mtable></math>");
  // ColWidths, CellSpacing and ColumnX belong to the table class, so the element needs a cast; the
  // tag mtable is registered for that class, which makes it valid.
  const auto* table = static_cast<const TMathTableElement*>(At(*doc, {0}));
  const TMathElement* cell = At(*doc, {0, 0, 0});
  EXPECT_EQ(table->ColCount(), 1);
  // The widest cell sets the column: "yyy" is 3 * 13 + 2 = 41 px. The narrower "x" of 15 px is
  // centred in it and so starts at 2 + 13 = 15.
  EXPECT_FLOAT_EQ(table->ColWidths[0], 41);
  EXPECT_FLOAT_EQ(table->InnerWidth, 2 + 41 + 2);  // CellSpacing + cell width + CellSpacing
  EXPECT_FLOAT_EQ(table->InnerHeight, 31.2f + 2 + 31.2f + 2);  // CellSpacing below each row
  EXPECT_FLOAT_EQ(table->Center, table->InnerHeight / 2);
  EXPECT_FLOAT_EQ(At(*doc, {0, 1})->OuterRect.Top, 31.2f + 2);
  EXPECT_FLOAT_EQ(cell->OuterRect.Left, 2 + (41 - 15) / 2.0f);
  EXPECT_TRUE(cell->Separate);
  EXPECT_EQ(cell->VAlign, vaMiddle);
  EXPECT_FLOAT_EQ(table->ColumnX(0), 2);
  // One past the last column gives the table's right end, 2 + 41 + 2 = 45. Larger indexes are held
  // to that same value, as the call with 5 shows.
  EXPECT_FLOAT_EQ(table->ColumnX(1), 45);
  EXPECT_FLOAT_EQ(table->ColumnX(5), 45);
}

// A cell is laid out once, by its row: nested tables cost one layout per cell, not two per level.
class TCountingCell : public TMathMrowElement {
  HT_DECLARE_CLASS(TCountingCell, TMathMrowElement)

 public:
  // Shared by all cells of the class, so a test must set it back to 0 before the layout it wants
  // to count.
  static inline int Layouts = 0;
  void CalcOuterRect(const TMathCalcContext& Ctx) override {
    // Counts the call and hands on to the row's own rule, so the cell is laid out just as a normal
    // one.
    ++Layouts;
    TMathMrowElement::CalcOuterRect(Ctx);
  }
};
HT_DEFINE_CLASS(TCountingCell)

TEST(MathLayout, NestedTablesLayEachCellOutOnce) {
  const String xml = mathtest::Nested(u"<mtable><mtr><mtd>", u"<mi>x</mi>", u"</mtd></mtr></mtable>", 25);
  // The registry is global and is read while the tree is built. The counting class therefore has
  // to be in place before Create, and the normal class is put back right after it, so that later
  // tests get ordinary cells; the cells already made keep counting.
  RegisterMathElementClass(u"mtd", TCountingCell::ClassRef());
  auto doc = TMathDocument::Create(xml);
  RegisterMathElementClass(u"mtd", TMathMrowElement::ClassRef());
  TCountingCell::Layouts = 0;
  doc->Calc(mathtest::TestCanvas());
  // One call for each of the 25 nested cells. With two per level the innermost cell alone would be
  // laid out 2^25 times, about 33 million.
  EXPECT_EQ(TCountingCell::Layouts, 25);
  // Each table adds CellSpacing on the left and right, 4 px a level, and the innermost token makes
  // the total larger than that.
  EXPECT_GT(doc->InnerWidth, 25 * 4);
}

TEST(MathLayout, ScriptsBesideTheBase) {
  auto doc = LaidOut(u"<math><msup><mi>x</mi><mn>2</mn></msup><msub><mi>x</mi><mn>2</mn></msub>"
                     u"<msubsup><mi>x</mi><mn>1</mn><mn>2</mn></msubsup></math>");
  for (int i : {0, 1, 2}) {
    const TMathElement* base = At(*doc, {i, 0});
    const TMathElement* script = At(*doc, {i, 1});
    // A script may move into the base's right margin but not over the base's own characters.
    EXPECT_GE(script->OuterRect.Left, base->OuterRect.Right - base->MarginRight) << i;
    EXPECT_GE(At(*doc, {i})->OuterRect.Top + At(*doc, {i})->InnerHeight, base->OuterRect.Bottom) << i;
  }
  // Superscripts sit higher than the base's baseline, subscripts lower.
  const TMathElement* sup = At(*doc, {0, 1});
  const TMathElement* supBase = At(*doc, {0, 0});
  // Top + Ascent is the baseline, and y grows downwards, so the smaller value is the higher one.
  // Both boxes are measured from the same parent, which makes them comparable.
  EXPECT_LT(sup->OuterRect.Top + sup->Ascent, supBase->OuterRect.Top + supBase->Ascent);
  const TMathElement* sub = At(*doc, {1, 1});
  const TMathElement* subBase = At(*doc, {1, 0});
  EXPECT_GT(sub->OuterRect.Top + sub->Ascent, subBase->OuterRect.Top + subBase->Ascent);
  EXPECT_LT(At(*doc, {2, 2})->OuterRect.Top, At(*doc, {2, 1})->OuterRect.Top);
  EXPECT_TRUE(sup->Separate);
  EXPECT_FALSE(At(*doc, {2, 1})->Separate);
}

// Limits: "munderover" puts them under and over the base, centred; any other spelling lays out as msubsup.
TEST(MathLayout, LimitsAndTheirUpperCaseSpelling) {
  // Both spellings create the same class, so the difference tested here comes from the tag's exact
  // text at layout time. The children are the base, the lower limit and the upper limit, in that
  // order.
  auto doc = LaidOut(u"<math><munderover><mo>S</mo><mi>abc</mi><mi>n</mi></munderover>"
                     u"<MUNDEROVER><mo>S</mo><mi>abc</mi><mi>n</mi></MUNDEROVER></math>");
  const TMathElement* base = At(*doc, {0, 0});
  const TMathElement* under = At(*doc, {0, 1});
  const TMathElement* over = At(*doc, {0, 2});
  EXPECT_FLOAT_EQ(over->OuterRect.Top, 0);
  EXPECT_FLOAT_EQ(base->OuterRect.Top, over->InnerHeight);
  // The lower limit moves up into the base's box by one script unit, whereas the upper limit and
  // the base just touch.
  EXPECT_FLOAT_EQ(under->OuterRect.Top, base->OuterRect.Top + base->InnerHeight - At(*doc, {0})->ScriptUnit());
  EXPECT_FLOAT_EQ(base->OuterRect.Left, (under->OuterWidth() - base->OuterWidth()) / 2);
  EXPECT_FLOAT_EQ(At(*doc, {0})->InnerWidth, under->OuterWidth());
  const TMathElement* upperBase = At(*doc, {1, 0});
  EXPECT_FLOAT_EQ(At(*doc, {1, 1})->OuterRect.Left, upperBase->OuterRect.Right);
}

TEST(MathLayout, MultiscriptsLayOutPrescriptsAndTheFirstPair) {
  // Child indexes: X is 0, the pairs a b and c d are 1 to 4, mprescripts is 5, and the prescripts
  // e and ff are 6 and 7. In a pair the lower script comes first.
  auto doc = LaidOut(u"<math><mmultiscripts><mi>X</mi><mi>a</mi><mi>b</mi><mi>c</mi><mi>d</mi><mprescripts/>"
                     u"<mi>e</mi><mi>ff</mi></mmultiscripts></math>");
  const TMathElement* base = At(*doc, {0, 0});
  EXPECT_NE(At(*doc, {0, 1})->Font, nullptr);
  EXPECT_NE(At(*doc, {0, 2})->Font, nullptr);
  EXPECT_EQ(At(*doc, {0, 3})->Font, nullptr);  // the second pair is neither laid out nor painted
  EXPECT_EQ(At(*doc, {0, 4})->Font, nullptr);
  const TMathElement* pre = At(*doc, {0, 6});
  const TMathElement* preSup = At(*doc, {0, 7});
  // "ff" is wider than "e", so it sets the width of the prescript column and the base starts where
  // that column ends.
  EXPECT_FLOAT_EQ(base->OuterRect.Left, preSup->OuterWidth());  // prescripts first, right-aligned
  EXPECT_FLOAT_EQ(pre->OuterRect.Right, preSup->OuterRect.Right);
  EXPECT_GE(At(*doc, {0, 1})->OuterRect.Left, base->OuterRect.Right);
}

TEST(MathLayout, UnderOverAccentsRadicalsAndFences) {
  auto doc = LaidOut(u"<math><mover accent=\"true\"><mi>x</mi><mo>^</mo></mover><mover><mi>x</mi><mo>y</mo></mover>"
                     u"<munder><mi>x</mi><mo>-</mo></munder><msqrt><mi>y</mi></msqrt><mfenced><mi>x</mi></mfenced>"
                     u"<mfenced open=\"[[\"><mi>x</mi></mfenced></math>");
  const TMathElement* accent = At(*doc, {0});
  // The script's line is 19 * 1.2 = 22.8 px high and a third of it is 7.6, so the whole is 38.8
  // px. The plain mover below takes the full 22.8 and comes to 54.
  EXPECT_FLOAT_EQ(accent->InnerHeight, 31.2f + 19 * 1.2f / 3);  // the accent counts a third of its height
  EXPECT_FLOAT_EQ(At(*doc, {0, 0})->OuterRect.Top, 19 * 1.2f / 3);
  const TMathElement* over = At(*doc, {1});
  EXPECT_FLOAT_EQ(over->InnerHeight, 31.2f + 19 * 1.2f);
  EXPECT_TRUE(At(*doc, {1, 1})->Separate);
  const TMathElement* under = At(*doc, {2});
  EXPECT_FLOAT_EQ(At(*doc, {2, 1})->OuterRect.Top, 31.2f);
  EXPECT_GE(under->InnerHeight, 31.2f + 19 * 1.2f / 3);
  const TMathElement* sqrt = At(*doc, {3});
  EXPECT_FLOAT_EQ(sqrt->InnerWidth, 15 + 13);
  // A child's box is measured from its parent: the radicand is at 13, the width of the sign,
  // although three other structures stand to the left of the radical.
  EXPECT_FLOAT_EQ(At(*doc, {3, 0})->OuterRect.Left, 13);
  EXPECT_FLOAT_EQ(At(*doc, {3, 0})->OuterRect.Top, 2);  // room above the radicand
  EXPECT_FLOAT_EQ(sqrt->InnerHeight, 31.2f + 2);
  // Fence characters live in the margins, one character of 13 px per side by default. An open
  // attribute of two characters takes 26.
  EXPECT_FLOAT_EQ(At(*doc, {4})->MarginLeft, 13);
  EXPECT_FLOAT_EQ(At(*doc, {4})->MarginRight, 13);
  EXPECT_FLOAT_EQ(At(*doc, {5})->MarginLeft, 26);
}

TEST(MathLayout, FewerChildrenThanARuleWantsLayOutWhatIsThere) {
  // The inputs lack a script, a denominator, an index or all children, and the last table has an
  // empty row beside a child that is no row.
  for (const char16_t* xml : {u"<math><msup><mi>x</mi></msup></math>", u"<math><msubsup><mi>x</mi><mi>i</mi>"
                              u"</msubsup></math>", u"<math><mfrac><mi>x</mi></mfrac></math>", u"<math><mfrac/></math>",
                              u"<math><mroot><mi>x</mi></mroot></math>", u"<math><mover/><munder><mi>x</mi></munder>"
                              u"</math>", u"<math><mmultiscripts><mi>x</mi><mprescripts/></mmultiscripts></math>",
                              u"<math><mtable><mtr/><mi>q</mi></mtable></math>"}) {
    auto doc = LaidOut(xml);
    EXPECT_GT(doc->InnerWidth, 0) << Utf8(xml);
    // A font on the first structure shows that layout reached it in spite of the children it
    // lacks.
    EXPECT_NE(At(*doc, {0})->Font, nullptr) << Utf8(xml);
  }
}

TEST(MathLayout, LayoutFollowsTheTreeNotEarlierLayouts) {
  auto doc = LaidOut(u"<math><mi>a</mi><mrow><mfrac><mn>1</mn><mn>2</mn></mfrac></mrow></math>");
  EXPECT_EQ(At(*doc, {1})->VAlign, vaMiddle);
  // Takes the fraction out and leaves the row empty. The test doesn't call Calc afterwards, so
  // DeleteElement has to leave the layout up to date, and the vaMiddle that the row had from its
  // fraction must not linger.
  doc->DeleteElement(At(*doc, {1, 0}));
  // A new document with the same tree supplies the expected values, so nothing left from the
  // earlier layout can hide in them.
  auto fresh = LaidOut(u"<math><mi>a</mi><mrow/></math>");
  EXPECT_EQ(At(*doc, {1})->VAlign, At(*fresh, {1})->VAlign);
  EXPECT_FLOAT_EQ(At(*doc, {1})->OuterRect.Top, At(*fresh, {1})->OuterRect.Top);
  EXPECT_FLOAT_EQ(doc->InnerHeight, fresh->InnerHeight);
}

TEST(MathLayout, RootFontSizeIsHeld) {
  // Both ends of the range 1 to 10,000 are crossed: -3 and 0 become 1, 100000 becomes 10000, and 1
  // and 12 stay as they are.
  for (Integer size : {-3, 0, 1, 12, 100000}) {
    auto doc = LaidOut(u"<math><mn>1</mn></math>", size);
    EXPECT_FLOAT_EQ(At(*doc, {0})->Font->FHeight, std::clamp(size, 1, 10000)) << size;
  }
}

}  // namespace
}  // namespace ht
