// Edits: typing, inserting sub-formulas, deleting forward and backward, whole elements and placeholders; each
// leaves the caret on a position of the changed formula and the layout redone.
#include <gtest/gtest.h>

#include <string>

#include "math_test_helpers.h"

namespace ht {
namespace {

using mathtest::At;
using mathtest::Caret;
using mathtest::LaidOut;
using mathtest::Utf8;

std::unique_ptr<TMathDocument> WithCaret(const String& Xml, std::initializer_list<int> Path, Integer Pos) {
  auto doc = LaidOut(Xml);
  doc->SetCurrent(At(*doc, Path));
  doc->Caret.CharPos = Pos;
  return doc;
}

std::string Code(TMathDocument& Doc) { return Utf8(Doc.Code()); }

TEST(MathTyping, TextGoesIntoTokensRowsAndBesideElements) {
  const struct {
    const char16_t* Xml;
    std::initializer_list<int> At;
    Integer Pos;
    const char* Code;
    const char* Caret;
  } cases[] = {
      {u"<math><mi>ac</mi></math>", {0}, 2, "<math><mi>abbc</mi></math>", "r.0:4"},
      {u"<math><mi>ac</mi></math>", {0}, 9, "<math><mi>acbb</mi></math>", "r.0:5"},
      {u"<math><mrow/></math>", {0}, 1, "<math><mrow><mi>bb</mi></mrow></math>", "r.0.0:3"},
      {u"<math><mrow><mfrac><mn>1</mn><mn>2</mn></mfrac></mrow></math>", {0}, 1,
       "<math><mrow><mi>bb</mi><mfrac><mn>1</mn><mn>2</mn></mfrac></mrow></math>", "r.0.0:3"},
      {u"<math><mrow><mfrac><mn>1</mn><mn>2</mn></mfrac></mrow></math>", {0}, 2,
       "<math><mrow><mfrac><mn>1</mn><mn>2</mn></mfrac><mi>bb</mi></mrow></math>", "r.0.1:3"},
      {u"<math><mi>x</mi><msup><mi>y</mi><mn>2</mn></msup></math>", {1}, 1,
       "<math><mi>x</mi><mi>bb</mi><msup><mi>y</mi><mn>2</mn></msup></math>", "r.1:3"},
      {u"<math><mmultiscripts><mi>y</mi><mi>a</mi><mi>b</mi></mmultiscripts></math>", {0}, 2,
       "<math><mmultiscripts><mi>y</mi><mi>a</mi><mi>b</mi></mmultiscripts><mi>bb</mi></math>", "r.1:3"},
  };
  for (const auto& c : cases) {
    auto doc = WithCaret(c.Xml, c.At, c.Pos);
    doc->AddString(u"bb");
    EXPECT_EQ(Code(*doc), c.Code) << Utf8(c.Xml);
    EXPECT_EQ(Caret(*doc), c.Caret) << Utf8(c.Xml);
  }
}

TEST(MathTyping, BlanksAtTheEndKeepTheCaretOnTheToken) {
  auto doc = WithCaret(u"<math><mi>ab</mi></math>", {0}, 3);
  doc->AddString(u" ");
  EXPECT_EQ(Caret(*doc), "r.0:3");
  doc->AddString(u"c");
  EXPECT_EQ(Code(*doc), "<math><mi>abc</mi></math>");
}

TEST(MathTyping, TextLeftBelowATokenIsNotRepeated) {
  auto doc = WithCaret(u"<math><mn>1<!--c-->2</mn></math>", {0}, 4);
  doc->AddString(u"3");
  EXPECT_EQ(Code(*doc), "<math><mn>1c23</mn></math>");
  EXPECT_EQ(At(*doc, {0})->Text(), u"1c23");
}

TEST(MathInsertMath, AFractionTemplateGoesIntoAnEmptyRow) {
  auto doc = WithCaret(u"<math><mi>a</mi><mrow/></math>", {1}, 1);
  doc->Caret.Element->InsertMath(u"<math><mfrac><mrow/><mrow/></mfrac></math>", 1);
  EXPECT_EQ(Code(*doc), "<math><mi>a</mi><mrow><mfrac><mrow/><mrow/></mfrac></mrow></math>");
  EXPECT_EQ(Caret(*doc), "r.1.0.0:1");
  EXPECT_NE(At(*doc, {1, 0, 1})->Font, nullptr);  // laid out again
}

TEST(MathInsertMath, PlainTextIsTyped) {
  auto a = WithCaret(u"<math><mi>ab</mi></math>", {0}, 2);
  auto b = WithCaret(u"<math><mi>ab</mi></math>", {0}, 2);
  a->Caret.Element->InsertMath(u"xy", 2);
  b->AddString(u"xy");
  EXPECT_EQ(Code(*a), Code(*b));
  EXPECT_EQ(Caret(*a), Caret(*b));
}

TEST(MathInsertMath, PlacesBesideTokensAndIntoRows) {
  const struct {
    const char16_t* Xml;
    std::initializer_list<int> At;
    Integer Pos;
    const char16_t* Insert;
    const char* Code;
    const char* Caret;
  } cases[] = {
      // A row into an empty row: the empty row takes its children, no row inside a row.
      {u"<math><mi>a</mi><mrow/></math>", {1}, 1, u"<math><mi>x</mi><mi>y</mi></math>",
       "<math><mi>a</mi><mrow><mi>x</mi><mi>y</mi></mrow></math>", "r:2"},
      // Beside a token, never inside it.
      {u"<math><mi>ab</mi><mi>c</mi></math>", {0}, 3, u"<math><msqrt><mrow/></msqrt></math>",
       "<math><mi>ab</mi><msqrt><mrow/></msqrt><mi>c</mi></math>", "r.1.0:1"},
      {u"<math><mi>ab</mi></math>", {0}, 1, u"<math><mn>1</mn></math>", "<math><mn>1</mn><mi>ab</mi></math>",
       "r.1:1"},
      // At a row's trailing stop: its last child.
      {u"<math><mfrac><mn>1</mn><mn>2</mn></mfrac></math>", {}, 2, u"<math><mi>q</mi></math>",
       "<math><mfrac><mn>1</mn><mn>2</mn></mfrac><mi>q</mi></math>", "r.1:2"},
      // Malformed text inserts what was read.
      {u"<math><mrow/></math>", {0}, 1, u"<math><mfrac><mi>a</mi></mo></math>",
       "<math><mrow><mfrac><mi>a</mi></mfrac></mrow></math>", "r.0:2"},
      // The root of the text holds what is inserted: a lone token gives a row of its text, whose children (none)
      // the empty row takes.
      {u"<math><mrow/></math>", {0}, 1, u"<mi>q</mi>", "<math><mrow/></math>", "r.0:1"},
  };
  for (const auto& c : cases) {
    auto doc = WithCaret(c.Xml, c.At, c.Pos);
    doc->Caret.Element->InsertMath(c.Insert, c.Pos);
    EXPECT_EQ(Code(*doc), c.Code) << Utf8(c.Xml) << " + " << Utf8(c.Insert);
    EXPECT_EQ(Caret(*doc), c.Caret) << Utf8(c.Xml) << " + " << Utf8(c.Insert);
  }
}

TEST(MathInsertMath, NothingGoesDeeperThanTheNestingBound) {
  auto doc = LaidOut(mathtest::Nested(u"<mrow>", u"", u"</mrow>", TMathElement::MaxNesting - 1));
  TMathElement* deepest = doc.get();
  while (deepest->FirstElement()) deepest = deepest->FirstElement();
  ASSERT_EQ(deepest->Level(), TMathElement::MaxNesting);
  doc->SetCurrent(deepest);
  doc->Caret.CharPos = 1;
  deepest->InsertMath(u"<math><mfrac><mrow/><mrow/></mfrac></math>", 1);
  EXPECT_FALSE(deepest->HasElements());
  doc->AddString(u"x");
  EXPECT_FALSE(deepest->HasElements());
}

TEST(MathDeletion, TheLastCharacterOfATokenTakesTheToken) {
  // In a row the token goes; in a fraction an empty row takes its place.
  auto row = WithCaret(u"<math><mrow><mi>a</mi><mi>x</mi></mrow></math>", {0, 1}, 1);
  row->DeleteCurrentChar();
  EXPECT_EQ(Code(*row), "<math><mrow><mi>a</mi></mrow></math>");
  auto frac = WithCaret(u"<math><mfrac><mi>x</mi><mi>y</mi></mfrac></math>", {0, 0}, 1);
  frac->DeleteCurrentChar();
  EXPECT_EQ(Code(*frac), "<math><mfrac><mrow/><mi>y</mi></mfrac></math>");
  EXPECT_EQ(Caret(*frac), "r.0.0:1");
  auto back = WithCaret(u"<math><mfrac><mi>x</mi><mi>y</mi></mfrac></math>", {0, 1}, 2);
  back->DeletePreviousChar();
  EXPECT_EQ(Code(*back), "<math><mfrac><mi>x</mi><mrow/></mfrac></math>");
  EXPECT_EQ(Caret(*back), "r.0.1:1");
}

TEST(MathDeletion, ForwardAndBackwardAcrossTokens) {
  const struct {
    const char16_t* Xml;
    std::initializer_list<int> At;
    Integer Pos;
    bool Back;
    const char* Code;
    const char* Caret;
  } cases[] = {
      {u"<math><mi>ab</mi><mi>cd</mi></math>", {0}, 3, false, "<math><mi>ab</mi><mi>d</mi></math>", "r.0:3"},
      {u"<math><mi>ab</mi><mi>cd</mi></math>", {1}, 2, true, "<math><mi>ab</mi><mi>d</mi></math>", "r.1:1"},
      // At the start of a token right after another, Backspace takes that token's last character.
      {u"<math><mi>xy</mi><mi>a</mi><mi>b</mi></math>", {2}, 1, true, "<math><mi>xy</mi><mi>b</mi></math>", "r.0:3"},
      {u"<math><mi>xy</mi><mi>ab</mi></math>", {1}, 1, true, "<math><mi>x</mi><mi>ab</mi></math>", "r.1:1"},
      // A token emptied by Backspace goes; the caret ends after the token before it.
      {u"<math><mi>ab</mi><mi>c</mi><mi>d</mi></math>", {1}, 2, true, "<math><mi>ab</mi><mi>d</mi></math>",
       "r.0:3"},
      // Backspace at a row's trailing stop takes its last child.
      {u"<math><mi>a</mi><mfrac><mn>1</mn><mn>2</mn></mfrac></math>", {}, 2, true, "<math><mi>a</mi></math>",
       "r.0:2"},
      {u"<math><msqrt><mi>x</mi></msqrt></math>", {}, 2, true, "<math></math>", "r:1"},
      // Delete at a structure's leading stop takes the structure; Backspace there the element before it.
      {u"<math><mi>a</mi><msup><mi>x</mi><mn>2</mn></msup></math>", {1}, 1, false, "<math><mi>a</mi></math>",
       "r:2"},
      {u"<math><mn>1</mn><mi>a</mi><msup><mi>x</mi><mn>2</mn></msup></math>", {2}, 1, true,
       "<math><mn>1</mn><msup><mi>x</mi><mn>2</mn></msup></math>", "r.1:1"},
  };
  for (const auto& c : cases) {
    auto doc = WithCaret(c.Xml, c.At, c.Pos);
    if (c.Back)
      doc->DeletePreviousChar();
    else
      doc->DeleteCurrentChar();
    EXPECT_EQ(Code(*doc), c.Code) << Utf8(c.Xml) << (c.Back ? " bs" : " del");
    EXPECT_EQ(Caret(*doc), c.Caret) << Utf8(c.Xml) << (c.Back ? " bs" : " del");
  }
}

// Runs of empty tokens are walked, not recursed through.
TEST(MathDeletion, LongRunsOfEmptyTokens) {
  String xml = u"<math><mi>a</mi>";
  for (int i = 0; i < 20000; ++i) xml += u"<mi/>";
  xml += u"<mi>b</mi></math>";
  auto doc = LaidOut(xml);
  doc->SetCurrent(At(*doc, {20001}));
  doc->Caret.CharPos = 1;
  doc->DeletePreviousChar();
  EXPECT_EQ(doc->Code().find(u"<mi>a</mi>"), String::npos);
  EXPECT_NE(doc->Code().find(u"<mi>b</mi>"), String::npos);
  auto forward = LaidOut(xml);
  forward->SetCurrent(At(*forward, {0}));
  forward->Caret.CharPos = 2;
  forward->DeleteCurrentChar();
  EXPECT_NE(forward->Code().find(u"<mi>a</mi>"), String::npos);
  EXPECT_EQ(forward->Code().find(u"<mi>b</mi>"), String::npos);
}

TEST(MathDeletion, DeletingAnElementMovesTheCaretOut) {
  auto doc = WithCaret(u"<math><mi>a</mi><msup><mi>x</mi><mn>2</mn></msup><mi>b</mi></math>", {1, 1}, 2);
  doc->DeleteElement(At(*doc, {1}));
  EXPECT_EQ(Code(*doc), "<math><mi>a</mi><mi>b</mi></math>");
  EXPECT_EQ(Caret(*doc), "r.1:1");
  EXPECT_EQ(doc->FocusedElement, nullptr);
  // The last element of a row with a trailing stop afterwards: the caret at the row's end.
  auto last = WithCaret(u"<math><mfrac><mn>1</mn><mn>2</mn></mfrac><msqrt><mi>x</mi></msqrt></math>", {1, 0}, 1);
  last->DeleteElement(At(*last, {1}));
  EXPECT_EQ(Caret(*last), "r:2");
  // Nowhere to go: no caret.
  auto only = WithCaret(u"<math><mi>x</mi></math>", {0}, 1);
  only->DeleteElement(At(*only, {0}));
  EXPECT_EQ(only->Caret.Element, nullptr);
  only->DeleteElement(only.get());  // the document itself stays
  EXPECT_EQ(Code(*only), "<math></math>");
}

TEST(MathDeletion, ReplaceWithPlaceholder) {
  auto doc = WithCaret(u"<math><mfrac><mi>x</mi><mrow><mi>y</mi></mrow></mfrac></math>", {0, 0}, 2);
  doc->ReplaceWithPlaceholder(At(*doc, {0, 0}));
  EXPECT_EQ(Code(*doc), "<math><mfrac><mrow/><mrow><mi>y</mi></mrow></mfrac></math>");
  EXPECT_EQ(Caret(*doc), "r.0.0:1");
  doc->ReplaceWithPlaceholder(At(*doc, {0, 1}));  // a row is left as it is
  EXPECT_EQ(Code(*doc), "<math><mfrac><mrow/><mrow><mi>y</mi></mrow></mfrac></math>");
}

}  // namespace
}  // namespace ht
