// Caret positions: walks both ways, the count of a position over the formula and writing it back, the caret
// operations of the document, the focus, hit tests and caret rectangles.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "math_test_helpers.h"

namespace ht {
namespace {

using mathtest::At;
using mathtest::Caret;
using mathtest::Label;
using mathtest::LaidOut;
using mathtest::Walk;
using Strings = std::vector<std::string>;

TEST(MathCaretWalk, RowWithTokenAndSuperscript) {
  auto doc = LaidOut(u"<math><mrow><mi>ab</mi><msup><mi>x</mi><mn>2</mn></msup></mrow></math>");
  doc->SetCurrent(At(*doc, {0, 0}));
  doc->Caret.CharPos = 1;
  Strings forward;
  while (doc->CaretNext()) forward.push_back(Caret(*doc));
  EXPECT_EQ(forward, (Strings{"r.0.0:2", "r.0.0:3", "r.0.1:1", "r.0.1.0:1", "r.0.1.0:2", "r.0.1.1:1", "r.0.1.1:2",
                              "r.0:2", "r:2"}));
  doc->SetCurrent(At(*doc, {0}));
  doc->Caret.CharPos = 2;
  ASSERT_TRUE(doc->CaretPrevious());
  EXPECT_EQ(Caret(*doc), "r.0.1.1:2");
  // Back from the superscript's leading stop: the end of "ab" shows at the same place and is stepped over.
  doc->SetCurrent(At(*doc, {0, 1}));
  doc->Caret.CharPos = 1;
  ASSERT_TRUE(doc->CaretPrevious());
  EXPECT_EQ(Caret(*doc), "r.0.0:2");
}

TEST(MathCaretWalk, AdjacentTokensShareNoPosition) {
  auto doc = LaidOut(u"<math><mrow><mi>a</mi><mi>b</mi></mrow></math>");
  doc->SetCurrent(At(*doc, {0, 0}));
  doc->Caret.CharPos = 2;
  ASSERT_TRUE(doc->CaretNext());
  EXPECT_EQ(Caret(*doc), "r.0.1:2");
  EXPECT_EQ(Walk(*doc), (Strings{"r:1", "r.0.0:1", "r.0.0:2", "r.0.1:2", "r:2"}));
  EXPECT_EQ(Walk(*doc, true), (Strings{"r:2", "r.0.1:2", "r.0.1:1", "r.0.0:1", "r:1"}));
}

TEST(MathCaretWalk, EmptyRowsHaveOnePosition) {
  auto doc = LaidOut(u"<math><mrow><mi>a</mi><mrow/><mi>b</mi></mrow><mfrac><mrow/><mrow/></mfrac></math>");
  const Strings forward = Walk(*doc);
  EXPECT_EQ(forward, (Strings{"r:1", "r.0.0:1", "r.0.0:2", "r.0.1:1", "r.0.2:2", "r.1:1", "r.1.0:1", "r.1.1:1",
                              "r:2"}));
  for (const std::string& p : Walk(*doc, true)) EXPECT_NE(p.substr(0, 6), "r.0.1:0") << p;
}

TEST(MathCaretWalk, EmptyFormulaHasItsOnePosition) {
  auto doc = LaidOut(u"<math></math>");
  doc->CaretStart();
  EXPECT_EQ(Caret(*doc), "r:1");
  doc->CaretEnd();
  EXPECT_EQ(Caret(*doc), "r:1");
  EXPECT_FALSE(doc->CaretNext());
  EXPECT_FALSE(doc->CaretPrevious());
}

// End finds the last position of a formula whose root ends in a token or an empty row (no trailing stop).
TEST(MathCaretWalk, EndReachesTheLastPositionWithoutTrailingStop) {
  const struct {
    const char16_t* Xml;
    const char* End;
  } cases[] = {
      {u"<math><mi>a</mi><mi>bc</mi></math>", "r.1:3"},
      {u"<math><msup><mi>x</mi><mn>2</mn></msup><mrow/></math>", "r.1:1"},
      {u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>", "r:2"},
      {u"<math><mi>x</mi></math>", "r.0:2"},
  };
  for (const auto& c : cases) {
    auto doc = LaidOut(c.Xml);
    doc->CaretEnd();
    EXPECT_EQ(Caret(*doc), c.End) << mathtest::Utf8(c.Xml);
    doc->AddString(u"z");
    EXPECT_NE(doc->Code().find(u"z"), String::npos) << mathtest::Utf8(c.Xml);
  }
}

TEST(MathCaretCount, PositionsCountInDocumentOrder) {
  auto doc = LaidOut(u"<math><mrow><msup><mi>x</mi><mn>2</mn></msup></mrow></math>");
  const Strings order{"r:1", "r.0:1", "r.0.0:1", "r.0.0.0:1", "r.0.0.0:2", "r.0.0.1:1", "r.0.0.1:2", "r.0:2", "r:2"};
  EXPECT_EQ(Walk(*doc), order);
  doc->CaretStart();
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(doc->AbsoluteCaretPosition(), static_cast<Integer>(i + 1)) << order[i];
    doc->CaretNext();
  }
  for (Integer n = 1; n <= 9; ++n) {
    doc->SetAbsoluteCaretPosition(n);
    EXPECT_EQ(Caret(*doc), order[static_cast<size_t>(n - 1)]);
  }
  doc->SetAbsoluteCaretPosition(0);
  EXPECT_EQ(doc->Caret.Element, nullptr);
  EXPECT_EQ(doc->AbsoluteCaretPosition(), 0);
  doc->SetAbsoluteCaretPosition(99);
  EXPECT_EQ(Caret(*doc), "r:2");
}

std::vector<std::string> Fixtures() {
  std::vector<std::string> files;
  const std::string dir = TAMBERLOOK_TEST_DATA "/mathml";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".mml") files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  return files;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every position a walk visits, and every position inside every element (the places a click or an edit may put
// the caret), counts to a number that puts the caret back there, or on a position at the same place.
TEST(MathCaretCount, EveryPositionOfEveryFixtureComesBack) {
  const std::vector<std::string> files = Fixtures();
  ASSERT_GE(files.size(), 10u);
  for (const std::string& file : files) {
    auto doc = LaidOut(Utf8ToUtf16(ReadFile(file)));
    std::vector<std::pair<TMathElement*, Integer>> positions;
    for (bool back : {false, true}) {
      if (back)
        doc->CaretEnd();
      else
        doc->CaretStart();
      if (!doc->Caret.Element) continue;
      do positions.emplace_back(doc->Caret.Element, doc->Caret.CharPos);
      while (back ? doc->CaretPrevious() : doc->CaretNext());
    }
    for (TMathElement* e = doc.get(); e; e = e->NextInOrder()) {
      if (e->IsText())
        for (Integer p = 1; p <= e->CharCount() + 1; ++p) positions.emplace_back(e, p);
      if (e->HasLeadingCaretStop()) positions.emplace_back(e, 1);
      if (e->HasTrailingCaretStop()) positions.emplace_back(e, 2);
    }
    for (auto [e, p] : positions) {
      doc->SetCurrent(e);
      doc->Caret.CharPos = p;
      const TRectF before = e->CharRect(p);
      const Integer n = doc->AbsoluteCaretPosition();
      doc->SetAbsoluteCaretPosition(n);
      ASSERT_NE(doc->Caret.Element, nullptr) << file;
      EXPECT_EQ(doc->AbsoluteCaretPosition(), n) << file << " " << Label(e) << ":" << p;
      const TRectF after = doc->Caret.Element->CharRect(doc->Caret.CharPos);
      if (doc->Caret.Element != e || doc->Caret.CharPos != p) {
        // A twin: the same count, at the same place (within a token's margins).
        EXPECT_NEAR(after.Left, before.Right, 3.0) << file << " " << Label(e) << ":" << p << " -> " << Caret(*doc);
      }
    }
  }
}

TEST(MathCaretCount, DocumentStartWithoutLeadingStopHasATwin) {
  auto doc = LaidOut(u"<math><mi>ab</mi><mi>c</mi></math>");
  doc->SetCurrent(doc.get());
  doc->Caret.CharPos = 1;
  EXPECT_EQ(doc->AbsoluteCaretPosition(), 1);
  doc->SetAbsoluteCaretPosition(1);
  EXPECT_EQ(Caret(*doc), "r.0:1");
}

TEST(MathCaretMoves, StartEndAndPlaceholders) {
  auto doc = LaidOut(u"<math><mi>a</mi><mfrac><mrow/><ph/></mfrac><msqrt><mi>x</mi></msqrt></math>");
  doc->CaretStart();
  EXPECT_EQ(Caret(*doc), "r.0:1");
  EXPECT_TRUE(doc->CarettoFirstPlaceholder(At(*doc, {1})));
  EXPECT_EQ(Caret(*doc), "r.1.0:1");
  EXPECT_FALSE(doc->CarettoFirstPlaceholder(At(*doc, {2})));  // "ph" is no empty row
  doc->CarettoStartOf(At(*doc, {2}));
  EXPECT_EQ(Caret(*doc), "r.2:1");
  doc->CarettoEndOf(At(*doc, {2}));
  EXPECT_EQ(Caret(*doc), "r.2.0:2");
  doc->CarettoEndOf(At(*doc, {1}));
  EXPECT_EQ(Caret(*doc), "r.1.1:2");
}

// The end of a token is after its last character, also when another element follows it.
TEST(MathCaretMoves, EndOfATokenIsAfterItsLastCharacter) {
  auto doc = LaidOut(u"<math><mi>ab</mi><mi>c</mi></math>");
  doc->CarettoEndOf(At(*doc, {0}));
  EXPECT_EQ(Caret(*doc), "r.0:3");
  doc->CarettoEndOf(At(*doc, {1}));
  EXPECT_EQ(Caret(*doc), "r.1:2");
}

TEST(MathCaretFocus, ThePartThatStandsApartIsFocused) {
  auto doc = LaidOut(u"<math><msup><mi>x</mi><mn>2</mn></msup><msubsup><mi>y</mi><mi>i</mi><mi>j</mi></msubsup>"
                     u"<mrow><mi>z</mi></mrow></math>");
  const struct {
    std::initializer_list<int> Caret;
    const char* Focus;
  } cases[] = {
      {{0, 0}, "r.0"},  // the base of a superscript: the superscript
      {{0, 1}, "r.0.1"},  // the script stands apart
      {{1, 1}, "-"},    // a script of msubsup: its structure, then the document, which is never focused
      {{2, 0}, "r.2"},  // a token in a row: the row
      {{}, "-"},
  };
  for (const auto& c : cases) {
    TMathElement* e = At(*doc, c.Caret);
    doc->SetCurrent(e);
    EXPECT_EQ(Label(doc->FocusedElement), c.Focus) << Label(e);
    if (doc->FocusedElement) {
      EXPECT_TRUE(doc->FocusedElement->Focused());
    }
  }
}

TEST(MathHitTest, PointsGiveTheirPositions) {
  // Test canvas: "ab" at 26 px is 26 wide (+2 margins), "=" 13 (+2); the fraction after them.
  auto doc = LaidOut(u"<math><mi>ab</mi><mo>=</mo><mfrac><mi>x</mi><mi>y</mi></mfrac></math>");
  const struct {
    Single X, Y;
    const char* Hit;
  } cases[] = {
      {1.5f, 20, "r.0:1"}, {8, 20, "r.0:2"},   {22, 20, "r.0:3"},  {33, 20, "r.1:1"}, {40, 20, "r.1:2"},
      {-5, 20, "r:1"},     {500, 20, "r:2"},  {10, -40, "r:2"},   {10, 500, "r:2"},  {45, 5, "r.2.0:1"},
      {30, 5, "r:1"},
  };
  for (const auto& c : cases) {
    TMathElement* target = nullptr;
    Integer pos = 0;
    doc->HitTest(c.X, c.Y, target, pos);
    EXPECT_EQ(Label(target) + ":" + std::to_string(pos), c.Hit) << c.X << "," << c.Y;
  }
}

TEST(MathCharRect, RectanglesOfPositions) {
  auto doc = LaidOut(u"<math><mi>ab</mi><mrow/><ph/><mrow><mfrac><mi>x</mi><mi>y</mi></mfrac></mrow></math>");
  const TMathElement* ab = At(*doc, {0});
  TRectF r = ab->CharRect(2);
  EXPECT_FLOAT_EQ(r.Left, 1 + 13);
  EXPECT_FLOAT_EQ(r.Right, 1 + 26);
  EXPECT_FLOAT_EQ(r.Bottom - r.Top, 31.2f);
  r = ab->CharRect(3);  // after the end: zero width at the end
  EXPECT_FLOAT_EQ(r.Left, r.Right);
  const TMathElement* empty = At(*doc, {1});
  r = empty->CharRect(1);
  EXPECT_FLOAT_EQ(r.Left, empty->OuterRect.Left + 13);
  EXPECT_FLOAT_EQ(r.Right, r.Left);
  const TMathElement* ph = At(*doc, {2});
  r = ph->CharRect(1);
  EXPECT_FLOAT_EQ(r.Left, ph->OuterRect.Left + 1 + 13);
  const TMathElement* row = At(*doc, {3});
  EXPECT_FLOAT_EQ(row->CharRect(1).Left, row->OuterRect.Left);
  EXPECT_FLOAT_EQ(row->CharRect(2).Left, row->OuterRect.Right);
}

}  // namespace
}  // namespace ht
