// The formula tree: which class each tag makes, what a document reads from good and bad MathML, and the texts and
// fields of elements after creation.
#include <gtest/gtest.h>

#include <string>

#include "markup/element_classes.h"
#include "math_test_helpers.h"

namespace ht {
namespace {

using mathtest::At;
using mathtest::LaidOut;
using mathtest::Utf8;

TEST(MathTagRegistry, EveryTagMakesItsClass) {
  // The lookup ignores case, so MFRAC finds the fraction class. Tags with no rule of their own,
  // such as mtr, mstyle, math and the empty tag, get the plain TMathElement.
  const struct {
    const char16_t* Tag;
    THtNodeClass Class;
  } cases[] = {
      {u"mtext", TMathTextElement::ClassRef()},     {u"mi", TMathTextElement::ClassRef()},
      {u"mn", TMathTextElement::ClassRef()},        {u"mo", TMathTextElement::ClassRef()},
      {u"mspace", TMathTextElement::ClassRef()},    {u"ms", TMathTextElement::ClassRef()},
      {u"mrow", TMathMrowElement::ClassRef()},      {u"mtd", TMathMrowElement::ClassRef()},
      {u"menclose", TMathMEncloseElement::ClassRef()}, {u"msup", TMathSupElement::ClassRef()},
      {u"msub", TMathSubElement::ClassRef()},       {u"msubsup", TMathSubSupElement::ClassRef()},
      {u"munderover", TMathSubSupElement::ClassRef()}, {u"mover", TMathOverElement::ClassRef()},
      {u"munder", TMathUnderElement::ClassRef()},   {u"mmultiscripts", TMathMultiScriptsElement::ClassRef()},
      {u"mfrac", TMathFracElement::ClassRef()},     {u"msqrt", TMathSqrtElement::ClassRef()},
      {u"mroot", TMathRootElement::ClassRef()},     {u"mtable", TMathTableElement::ClassRef()},
      {u"mfenced", TMathFencedElement::ClassRef()}, {u"ph", TMathPlaceholderElement::ClassRef()},
      {u"MFRAC", TMathFracElement::ClassRef()},     {u"mtr", TMathElement::ClassRef()},
      {u"mprescripts", TMathElement::ClassRef()},   {u"mstyle", TMathElement::ClassRef()},
      {u"math", TMathElement::ClassRef()},          {u"", TMathElement::ClassRef()},
  };
  for (const auto& c : cases) EXPECT_EQ(MathElementClasses->GetElementClass(c.Tag), c.Class) << Utf8(c.Tag);
}

TEST(MathTagRegistry, RegistrationTakesOnlyFormulaClasses) {
  // THtXMLNode isn't a TMathElement class, so it is refused with an exception at registration and
  // not later, when a tree is built.
  EXPECT_THROW(RegisterMathElementClass(u"x-node", THtXMLNode::ClassRef()), EInvalidCast);
  // Registered in mixed case and found in lower case. The entry stays in the global registry after
  // the test, hence a tag that no formula uses.
  RegisterMathElementClass(u"X-Custom", TMathFracElement::ClassRef());
  EXPECT_EQ(MathElementClasses->GetElementClass(u"x-custom"), TMathFracElement::ClassRef());
}

TEST(MathDocumentBuild, ReadsTheTreeWithFormulaClasses) {
  // The XML declaration doesn't become an element: the document object itself is the math root,
  // and child indexes count from there.
  auto doc = TMathDocument::Create(u"<?xml version=\"1.0\"?><math><mrow><mi>x</mi><MFRAC><mn>1</mn><mn>2</mn>"
                                   u"</MFRAC><mtable><mtr><mtd/></mtr></mtable></mrow></math>");
  EXPECT_EQ(doc->Tag(), u"math");
  EXPECT_EQ(doc->InitialFontSize, 26);
  EXPECT_TRUE(Is<TMathMrowElement>(At(*doc, {0})));
  EXPECT_TRUE(Is<TMathTextElement>(At(*doc, {0, 0})));
  EXPECT_TRUE(Is<TMathFracElement>(At(*doc, {0, 1})));  // upper-case tags get their classes
  // Compares the exact class, because a row of a table has to be the plain element and not one of
  // its descendants.
  EXPECT_EQ(At(*doc, {0, 2, 0})->ClassType(), TMathElement::ClassRef());
  EXPECT_TRUE(Is<TMathMrowElement>(At(*doc, {0, 2, 0, 0})));
  EXPECT_EQ(doc->Document(), doc.get());
  EXPECT_EQ(At(*doc, {0, 1, 0})->Document(), doc.get());
}

TEST(MathDocumentBuild, ADocumentHasNoElementDefaults) {
  // Built without Calc, so the values below come from creation alone and not from a layout.
  auto doc = TMathDocument::Create(u"<math><mi>x</mi><mrow/><mtable/><msup/></math>");
  EXPECT_EQ(doc->MarginLeft, 0);
  EXPECT_EQ(doc->MarginRight, 0);
  EXPECT_EQ(At(*doc, {0})->MarginLeft, 1);  // tokens and other elements: 1 pixel each side
  EXPECT_EQ(At(*doc, {0})->MarginRight, 1);
  EXPECT_EQ(At(*doc, {1})->MarginLeft, 0);  // rows none
  EXPECT_EQ(At(*doc, {2})->VAlign, vaMiddle);
  EXPECT_EQ(static_cast<TMathTableElement*>(At(*doc, {2}))->CellSpacing, 2);
  EXPECT_EQ(At(*doc, {3})->VAlign, vaBaseLine);
  EXPECT_EQ(At(*doc, {0})->Font, nullptr);  // not laid out yet
}

// Malformed formula text builds what the reader got to and never raises.
TEST(MathDocumentBuild, MalformedTextKeepsWhatWasRead) {
  // Code is what the tree writes back. A wrong end tag stops the reading, so the mn after it is
  // lost, and elements still open are closed. Text without a root gives an empty document.
  // Entities from a DOCTYPE aren't expanded: the reference stays as text, and its ampersand is
  // escaped on output.
  const struct {
    const char16_t* Xml;
    const char16_t* Code;
  } cases[] = {
      {u"<math><mi>x</mo><mn>2</mn></math>", u"<math><mi>x</mi></math>"},
      {u"<math><mrow><mi>a</mi>", u"<math><mrow><mi>a</mi></mrow></math>"},
      {u"no markup at all", u""},
      {u"", u""},
      {u"<!DOCTYPE math [<!ENTITY a \"&b;&b;\"><!ENTITY b \"x\">]><math><mi>&a;</mi></math>",
       u"<math><mi>&amp;a;</mi></math>"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TMathDocument> doc;
    ASSERT_NO_THROW(doc = TMathDocument::Create(c.Xml)) << Utf8(c.Xml);
    // Even a document that read nothing has to survive a layout.
    doc->Calc(mathtest::TestCanvas());
    EXPECT_EQ(Utf8(doc->Code()), Utf8(c.Code)) << Utf8(c.Xml);
  }
}

TEST(MathDocumentBuild, ElementsDeeperThanTheNestingBoundAreDropped) {
  for (int depth : {200, 256, 257, 300, 1100}) {
    // The math root is the first level, so depth - 1 nested rows make a tree of exactly depth
    // levels.
    auto doc = TMathDocument::Create(mathtest::Nested(u"<mrow>", u"", u"</mrow>", depth - 1));
    int levels = 0;
    for (TMathElement* e = doc.get(); e; e = e->FirstElement()) ++levels;
    // Up to the bound the whole tree is kept; past it the count stays at MaxNesting, however deep
    // the text goes.
    EXPECT_EQ(levels, std::min(depth, TMathElement::MaxNesting)) << depth;
    doc->Calc(mathtest::TestCanvas());
    doc->CaretEnd();
    // Layout and caret movement have to work on the cut tree too, and the caret must find an
    // element to stand on.
    EXPECT_NE(doc->Caret.Element, nullptr);
  }
}

TEST(MathDocumentBuild, TextBesideElementsIsNoElement) {
  auto doc = LaidOut(u"<math><mrow><mi>x</mi>+<mi>y</mi><!-- c --></mrow></math>");
  TMathElement* row = At(*doc, {0});
  // Count covers all child nodes, whereas GetElement numbers the elements alone. So y is element 1
  // although it is node 2, and element 2 doesn't exist.
  EXPECT_EQ(row->Count(), 4);  // x, the text "+", y, the comment
  EXPECT_EQ(At(*doc, {0, 1})->Value(), u"y");
  EXPECT_EQ(row->GetElement(2), nullptr);
  EXPECT_EQ(static_cast<TMathElement*>(row->GetNode(1))->Font, nullptr);  // never laid out
  // Two tokens of 13 + 2 px give 30; the "+" between them adds nothing to the width.
  EXPECT_EQ(row->InnerWidth, At(*doc, {0, 0})->OuterWidth() + At(*doc, {0, 1})->OuterWidth());
}

TEST(MathTokenText, LineBreaksAreBlanksAndTrailingBlanksGo) {
  // In the second case the carriage return and the line feed become one blank each, the leading
  // blank stays, and the trailing blank and tab are cut. The text of a comment inside a token
  // counts as part of the token. A token of blanks ends up empty with a count of 0.
  const struct {
    const char16_t* Xml;
    const char16_t* Text;
  } cases[] = {
      {u"<math><mi>ab</mi></math>", u"ab"},
      {u"<math><mi> a\r\nb \t</mi></math>", u" a  b"},
      {u"<math><mn>1<!--c-->2</mn></math>", u"1c2"},
      {u"<math><mi>   </mi></math>", u""},
  };
  for (const auto& c : cases) {
    auto doc = TMathDocument::Create(c.Xml);
    EXPECT_EQ(Utf8(At(*doc, {0})->Text()), Utf8(c.Text)) << Utf8(c.Xml);
    EXPECT_EQ(At(*doc, {0})->CharCount(), static_cast<Integer>(std::u16string(c.Text).size())) << Utf8(c.Xml);
  }
}

TEST(MathCaretStops, ClassesOfferTheirStops) {
  // Caret stops follow from the tree, so no layout is needed. Row {0} holds a fraction, a row, a
  // fraction and a multiscripts; after it come the msubsup {1}, the placeholder {2} and an empty
  // row {3}.
  auto doc = TMathDocument::Create(
      u"<math><mrow><mfrac><mi>a</mi><mi>b</mi></mfrac><mrow><mi>x</mi></mrow><mfrac><mn>1</mn><mn>2</mn></mfrac>"
      u"<mmultiscripts><mi>y</mi><mi>c</mi><mi>d</mi></mmultiscripts></mrow><msubsup><mi>z</mi><mi>i</mi><mi>j</mi>"
      u"</msubsup><ph/><mrow/></math>");
  TMathElement* row = At(*doc, {0});
  EXPECT_TRUE(row->HasLeadingCaretStop());   // first child a fraction
  EXPECT_TRUE(row->HasTrailingCaretStop());  // last child multiscripts
  EXPECT_TRUE(At(*doc, {0, 0})->HasLeadingCaretStop());   // a fraction first in its row
  EXPECT_FALSE(At(*doc, {0, 1})->HasLeadingCaretStop());  // a row that starts with a token
  // Together with the next check, this shows that a fraction or multiscripts offers its leading
  // stop whether or not the sibling before it is a fraction.
  EXPECT_TRUE(At(*doc, {0, 2})->HasLeadingCaretStop());   // after a row without trailing stop
  EXPECT_TRUE(At(*doc, {0, 3})->HasLeadingCaretStop());   // multiscripts after a fraction
  EXPECT_FALSE(At(*doc, {1})->HasLeadingCaretStop());
  EXPECT_TRUE(At(*doc, {2})->IsText());
  // A placeholder counts as text of one character, although it has no text in the markup.
  EXPECT_EQ(At(*doc, {2})->CharCount(), 1);
  EXPECT_TRUE(At(*doc, {3})->IsText());  // an empty row
  EXPECT_FALSE(At(*doc, {3})->HasLeadingCaretStop());
  EXPECT_TRUE(At(*doc, {0, 0})->CanFocus());
  EXPECT_TRUE(At(*doc, {1, 0})->CanFocus());  // in a structure that is no sequence
}

}  // namespace
}  // namespace ht
