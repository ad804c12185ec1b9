// Painting on the test canvas: the calls each class makes (text, lines, paths, dotted boxes, the focus fill), read
// from the canvas log. Formulas are laid out at 26 px (u = 2.6 px) and painted into a rectangle of their own size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "math_test_helpers.h"

namespace ht {
namespace {

using mathtest::At;
using mathtest::LaidOut;
using mathtest::Utf8;

struct PaintOptions {
  Cardinal Color = 0xFF000000;
  Boolean EditorMode = false;
  std::vector<int> Focus;  // path of the focused element; empty: none
  bool FocusSet = false;
};

std::vector<std::string> PaintLog(TMathDocument& Doc, const PaintOptions& O = {}) {
  Doc.Color = O.Color;
  Doc.EditorMode = O.EditorMode;
  if (O.FocusSet) {
    TMathElement* e = &Doc;
    for (int i : O.Focus) e = e->GetElement(i);
    Doc.FocusedElement = e;
  }
  std::unique_ptr<THtCanvas> canvas = THtTestCanvas::ClassRef()->CreateCanvas();
  TestCanvasLog()->Clear();
  Doc.Paint(canvas.get(), TRectF{0, 0, Doc.OuterRect.Right - Doc.OuterRect.Left,
                                 Doc.OuterRect.Bottom - Doc.OuterRect.Top});
  std::vector<std::string> out;
  for (const String& line : TestCanvasLog()->Lines()) out.push_back(Utf8(line));
  return out;
}

std::vector<std::string> PaintLog(const String& Xml, const PaintOptions& O = {}) {
  auto doc = LaidOut(Xml);
  return PaintLog(*doc, O);
}

std::string Joined(const std::vector<std::string>& Lines) {
  std::string out;
  for (const std::string& l : Lines) out += l + "\n";
  return out;
}

// The lines that start with Op (and a blank).
std::vector<std::string> Calls(const std::vector<std::string>& Lines, const std::string& Op) {
  std::vector<std::string> out;
  for (const std::string& l : Lines)
    if (l.rfind(Op + " ", 0) == 0) out.push_back(l);
  return out;
}


bool Has(const std::vector<std::string>& Lines, const std::string& Part) {
  for (const std::string& l : Lines)
    if (l.find(Part) != std::string::npos) return true;
  return false;
}

// Each of Expected is part of a line of Log, in this order, and none of Absent is part of any line.
void ExpectCalls(const std::vector<std::string>& Log, const std::vector<std::string>& Expected,
                 const std::vector<std::string>& Absent) {
  size_t at = 0;
  for (const std::string& want : Expected) {
    while (at < Log.size() && Log[at].find(want) == std::string::npos) ++at;
    EXPECT_LT(at, Log.size()) << "missing in order: " << want << "\n" << Joined(Log);
    ++at;
  }
  for (const std::string& absent : Absent) EXPECT_FALSE(Has(Log, absent)) << absent << "\n" << Joined(Log);
}

const char16_t* const kFraction = u"<mfrac><mi>a</mi><mi>b</mi></mfrac>";

String Fenced(const String& Attributes, const String& Inner) {
  return u"<math><mfenced" + Attributes + u">" + Inner + u"</mfenced></math>";
}

TEST(MathPaintFences, GlyphsForOneLineAndPathsForTallerContent) {
  const struct {
    String Xml;
    std::vector<std::string> Expected;  // substrings of the log, in order
    std::vector<std::string> Absent;
  } cases[] = {
      // One line: the characters as text, in the fence's margins.
      {Fenced(u"", u"<mi>x</mi>"),
       {"DrawString \"(\" 0,0,15.6,31.2 font(\"Arial\",26,0)", "DrawString \")\" 28,0,46.2,31.2"},
       {"DrawPath"}},
      // A fraction inside: one quadratic curve per side, bulging outward (controls 2 tenths of the height out).
      {Fenced(u"", kFraction),
       {"DrawPath pen(#ff000000,1) path(\"M10.4 0c-9.013 22.533,-9.013 45.067,0 67.6\")", "SetSmoothingMode 1",
        "DrawPath pen(#ff000000,1) path(\"M32.6 0c9.013 22.533,9.013 45.067,0 67.6\")", "SetSmoothingMode 1"},
       {"DrawString \"(\"", "DrawString \")\""}},
      // Brackets: three straight segments with smoothing off.
      {Fenced(u" open=\"[\" close=\"]\"", kFraction),
       {"SetSmoothingMode 0", "DrawPath pen(#ff000000,1) path(\"M10.4 0h-7.8 v67.6 h7.8 \")", "SetSmoothingMode 1",
        "SetSmoothingMode 0", "DrawPath pen(#ff000000,1) path(\"M32.6 0h7.8 v67.6 h-7.8 \")", "SetSmoothingMode 1"},
       {}},
      // Bars: one vertical line on a pixel centre at the left, at the unsnapped x at the right.
      {Fenced(u" open=\"|\" close=\"|\"", kFraction),
       {"path(\"M10.5 0v67.6 \")", "path(\"M32.6 0v67.6 \")"}, {}},
      // Braces: curves on both sides.
      {Fenced(u" open=\"{\" close=\"}\"", kFraction), {"path(\"M18.2 0h-7.8 c", "path(\"M24.8 0c"}, {}},
      // An angle bracket has no drawn shape: an empty path for a tall content, the glyph for one line.
      {Fenced(u" open=\"\u27E8\" close=\"\u27E9\"", kFraction),
       {"DrawPath pen(#ff000000,1) path(\"\")", "DrawPath pen(#ff000000,1) path(\"\")"},
       {"DrawString \"\u27E8\""}},
      {Fenced(u" open=\"\u27E8\" close=\"\u27E9\"", u"<mi>x</mi>"),
       {"DrawString \"\u27E8\" 0,0,15.6", "DrawString \"\u27E9\""}, {"DrawPath"}},
      // An opening fence drawn with a closing character has no shape either.
      {Fenced(u" open=\")\"", kFraction), {"DrawPath pen(#ff000000,1) path(\"\")"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.Xml));
    ExpectCalls(PaintLog(c.Xml), c.Expected, c.Absent);
  }
}

TEST(MathPaintFences, AnAngleBracketKeepsItsGlyphWidthAsMargin) {
  auto doc = LaidOut(Fenced(u" open=\"\u27E8\"", kFraction));
  EXPECT_FLOAT_EQ(At(*doc, {0})->MarginLeft, 13);  // one character of the test canvas at 26 px
  EXPECT_FLOAT_EQ(At(*doc, {0, 0})->OuterRect.Left, 0);
}

TEST(MathPaintAccents, OverAndUnderScriptsDrawnAsLinesBracesAndArrows) {
  const struct {
    const char16_t* Xml;
    std::vector<std::string> Expected;
    std::vector<std::string> Absent;
  } cases[] = {
      // The macron becomes a crisp line over the base (y: the script's height less u, on a pixel centre).
      {u"<math><mover><mi>x</mi><mo>\u00AF</mo></mover></math>",
       {"SetSmoothingMode 0", "DrawLine pen(#ff000000,1) 1.5 20.5 16.5 20.5", "SetSmoothingMode 1"},
       {"DrawString \"\u00AF\""}},
      {u"<math><mover><mi>x</mi><mo> \u00AF\n</mo></mover></math>", {"DrawLine"}, {"DrawString \" \u00AF"}},
      {u"<math><mover><mi>x</mi><mo>-</mo></mover></math>", {"DrawLine pen(#ff000000,1) 1.5 5.5 16.5 5.5"},
       {"DrawString \"-\""}},
      {u"<math><mover><mi>x</mi><mo>\u033F</mo></mover></math>", {"DrawLine", "DrawLine"}, {"DrawString \"\u033F"}},
      // Arrows: the shaft, then two barbs from the head (one for a harpoon).
      {u"<math><mover><mi>x</mi><mo>\u2192</mo></mover></math>",
       {"DrawLine pen(#ff000000,1) 1 20.5 16 20.5", "DrawLine pen(#ff000000,1) 16 20.2 8.5 16.5",
        "DrawLine pen(#ff000000,1) 16 20.2 8.5 24.5"},
       {}},
      {u"<math><mover><mi>x</mi><mo>\u2190</mo></mover></math>",
       {"DrawLine pen(#ff000000,1) 1 20.5 16 20.5", "DrawLine pen(#ff000000,1) 1 20.2 9.5 16.5",
        "DrawLine pen(#ff000000,1) 1 20.2 9.5 24.5"},
       {}},
      {u"<math><mover><mi>x</mi><mo>\u20D1</mo></mover></math>",
       {"DrawLine pen(#ff000000,1) 1 20.5 16 20.5", "DrawLine pen(#ff000000,1) 16 20.2 8.5 16.5"},
       {"8.5 24.5"}},
      // The brace over a base: a curly path whose middle tip points up.
      {u"<math><mover><mrow><mi>a</mi><mi>b</mi></mrow><mo>\u23DE</mo></mover></math>",
       {"DrawPath pen(#ff000000,1) path(\"M2 7.6c0 -5.2,3 -6.933,9 -5.2 "}, {"DrawString \"\u23DE\""}},
      {u"<math><munder><mrow><mi>a</mi><mi>b</mi></mrow><mo>\u23DF</mo></munder></math>", {"DrawPath"},
       {"DrawString \"\u23DF\""}},
      {u"<math><munder><mi>x</mi><mo>-</mo></munder></math>", {"DrawLine"}, {"DrawString \"-\""}},
      // Anything else is the script's own text.
      {u"<math><munder><mi>x</mi><mo>*</mo></munder></math>", {"DrawString \"*\""}, {"DrawLine"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.Xml));
    ExpectCalls(PaintLog(c.Xml), c.Expected, c.Absent);
  }
  EXPECT_EQ(Calls(PaintLog(u"<math><mover><mi>x</mi><mo>\u20E1</mo></mover></math>"), "DrawLine").size(), 6u);
}

TEST(MathPaintAccents, TheSecondTokenIsDrawnAboveTheFirst) {
  const auto texts = Calls(PaintLog(u"<math><mover><mi>x</mi><mo>x</mo></mover></math>"), "DrawString");
  ASSERT_EQ(texts.size(), 2u);
  // "DrawString \"x\" L,T,R,B ...": the overscript's top is above the base's.
  const auto top = [](const std::string& l) { return std::stod(l.substr(l.find(',', 14) + 1)); };
  EXPECT_LT(top(texts[1]), top(texts[0])) << texts[0] << "\n" << texts[1];
}

TEST(MathPaintEnclosures, EachNotationAndTheWholeAttributeCompared) {
  // The row is one token "x" (15 x 31.2 with its margins) at (0, 0); u = 2.6.
  const struct {
    const char16_t* Notation;
    std::vector<std::string> Calls;
  } cases[] = {
      {u"longdiv", {"SetSmoothingMode 0", "DrawLine pen(#ff000000,1) .5 .5 15.5 .5", "SetSmoothingMode 1"}},
      {u"actuarial", {"SetSmoothingMode 0", "DrawLine", "SetSmoothingMode 1", "DrawLine pen(#ff000000,1) 15 0 15 31.2"}},
      {u"box", {"DrawRectangle pen(#ff000000,1) -1 -1 16 32.2"}},
      {u"roundedbox", {"RoundRect pen(#ff000000,1) -1,-1,17,33.2 13 13"}},
      {u"circle", {"DrawEllipse pen(#ff000000,1) -2 -2 17 33.2"}},
      {u"left", {"DrawLine pen(#ff000000,1) -1 0 -1 31.2"}},
      {u"right", {"DrawLine pen(#ff000000,1) 16 0 16 31.2"}},
      {u"top", {"SetSmoothingMode 0", "DrawLine pen(#ff000000,1) .5 -.5 15.5 -.5", "SetSmoothingMode 1"}},
      {u"bottom", {"SetSmoothingMode 0", "DrawLine pen(#ff000000,1) .5 32.5 15.5 32.5", "SetSmoothingMode 1"}},
      {u"updiagonalstrike", {"DrawLine pen(#ff000000,1) 0 31.2 15 0"}},
      {u"downdiagonalstrike", {"DrawLine pen(#ff000000,1) 0 0 15 31.2"}},
      {u"verticalstrike", {"DrawLine pen(#ff000000,1) 7.5 0 7.5 31.2"}},
      {u"horizontalstrike", {"DrawLine pen(#ff000000,1) 0 15.6 15 15.6"}},
      {u"madruwb", {"SetSmoothingMode 0", "DrawLine", "SetSmoothingMode 1", "DrawLine pen(#ff000000,1) 15 -.5 15 31.2"}},
      {u"phasorangle",
       {"SetSmoothingMode 0", "DrawLine pen(#ff000000,1) -4.5 31.5 15.5 31.5", "SetSmoothingMode 1",
        "DrawLine pen(#ff000000,1) -5.2 31.2 2.6 0"}},
      {u"box circle", {}},
      {u"Box", {}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.Notation));
    std::vector<std::string> log =
        PaintLog(u"<math><menclose notation=\"" + String(c.Notation) + u"\"><mi>x</mi></menclose></math>");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind("DrawString \"x\"", 0), 0u) << log[0];  // the row first
    log.erase(log.begin());
    EXPECT_EQ(log.size(), c.Calls.size()) << Joined(log);
    for (size_t i = 0; i < log.size() && i < c.Calls.size(); ++i)
      EXPECT_EQ(log[i].rfind(c.Calls[i], 0), 0u) << log[i] << " <- " << c.Calls[i];
  }
}

TEST(MathPaintRows, EmptyRowsAreDottedBoxesShrunkBySixthOutsideEditorMode) {
  // A 26 px square; a sixth of 26 rounds to 4.
  EXPECT_EQ(PaintLog(u"<math></math>"), std::vector<std::string>{"DrawRectangle pen(#aa000000,1,Style=hpsDot) 4 4 18 18"});
  PaintOptions editor;
  editor.EditorMode = true;
  editor.Color = 0xFF123456;
  EXPECT_EQ(PaintLog(u"<math></math>", editor),
            std::vector<std::string>{"DrawRectangle pen(#aa123456,1,Style=hpsDot) 0 0 26 26"});
  // A placeholder: its own pen, never shrunk.
  EXPECT_EQ(PaintLog(u"<math><ph/></math>"),
            std::vector<std::string>{"DrawRectangle pen(#ff908080,1,Style=hpsDot) 1 0 26 26"});
}

TEST(MathPaintRows, TheFocusedElementIsFilledBeforeItsText) {
  PaintOptions o;
  o.FocusSet = true;
  o.Focus = {1};
  const auto log = PaintLog(u"<math><mi>a</mi><mi>b</mi></math>", o);
  ASSERT_EQ(log.size(), 3u) << Joined(log);
  EXPECT_EQ(log[0].rfind("DrawString \"a\"", 0), 0u);
  EXPECT_EQ(log[1], "FillRectangle brush(#ffeeeefa) 15 0 15 31.2");
  EXPECT_EQ(log[2].rfind("DrawString \"b\"", 0), 0u);
}

TEST(MathPaintFractions, BarThicknessFromTheAttribute) {
  const struct {
    const char16_t* Thickness;
    const char* Pen;  // nil: no bar
  } cases[] = {
      {nullptr, "pen(#ff000000,1)"}, {u"3px", "pen(#ff000000,3)"}, {u"3", "pen(#ff000000,3)"},
      {u"thick", nullptr},           {u"50%", nullptr},            {u"0", nullptr},
      {u"-2px", nullptr},            {u"1e999px", "pen(#ff000000,10000)"},        {u"100000px", "pen(#ff000000,10000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Thickness ? Utf8(c.Thickness) : "none");
    const String attr = c.Thickness ? u" linethickness=\"" + String(c.Thickness) + u"\"" : String();
    const auto lines = Calls(PaintLog(u"<math><mfrac" + attr + u"><mi>a</mi><mi>b</mi></mfrac></math>"), "DrawLine");
    if (!c.Pen) {
      EXPECT_TRUE(lines.empty()) << Joined(lines);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    // The bar spans the fraction's content on the axis, on a pixel centre.
    EXPECT_EQ(lines[0], "DrawLine " + std::string(c.Pen) + " 1 34.5 16 34.5");
  }
  // Bevelled: a slanted line from the numerator's end.
  const auto bevelled = Calls(PaintLog(u"<math><mfrac bevelled=\"true\"><mi>a</mi><mi>b</mi></mfrac></math>"), "DrawLine");
  ASSERT_EQ(bevelled.size(), 1u);
  EXPECT_EQ(bevelled[0], "DrawLine pen(#ff000000,1) 16 44.2 29 0");
}

TEST(MathPaintRadicals, TheRadicandStandsRightOfTheSign) {
  const auto sqrt = PaintLog(u"<math><msqrt><mi>x</mi></msqrt></math>");
  ASSERT_EQ(sqrt.size(), 2u) << Joined(sqrt);
  EXPECT_EQ(sqrt[0].rfind("DrawString \"x\" 15,2,", 0), 0u) << sqrt[0];
  // Left foot, the tick, down to the bottom, up to 5u and along the top, on pixel centres.
  EXPECT_EQ(sqrt[1], "DrawPath pen(#ff000000,1) path(\"M1 20.5l2 -3 3 11 8 -28 h15 \")");
  // mroot: the sign, then the index and the base; the sign starts 7u left of the base.
  const auto root = PaintLog(u"<math><mroot><mi>x</mi><mn>3</mn></mroot></math>");
  ASSERT_EQ(root.size(), 3u) << Joined(root);
  EXPECT_EQ(root[0].rfind("DrawPath", 0), 0u);
  EXPECT_EQ(root[1].rfind("DrawString \"3\"", 0), 0u);
  EXPECT_EQ(root[2].rfind("DrawString \"x\"", 0), 0u);
}

TEST(MathPaint, ColourCentringAndElementsLeftOutOfTheLayout) {
  auto doc = LaidOut(u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>");
  doc->Color = 0xFFFF0000;
  std::unique_ptr<THtCanvas> canvas = THtTestCanvas::ClassRef()->CreateCanvas();
  TestCanvasLog()->Clear();
  // 17 x 67.6 centred in 100 x 100: the corner at whole pixels (41.5 and 16.2 round to 42 and 16).
  doc->Paint(canvas.get(), TRectF{0, 0, 100, 100});
  EXPECT_EQ(doc->FLeftOffset, 42);
  EXPECT_EQ(doc->FTopOffset, 16);
  const auto log = TestCanvasLog()->Lines();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(Utf8(log[0]), "DrawString \"a\" 44,16,59,47.2 font(\"Arial\",26,2) style(Color=#ffff0000) 1 1");
  EXPECT_EQ(Utf8(log[3]), "DrawLine pen(#ffff0000,1) 43 50.5 58 50.5");
  // Only the first postscript pair of mmultiscripts is laid out, so only it is painted.
  const auto multi = PaintLog(
      u"<math><mmultiscripts><mi>x</mi><mi>a</mi><mi>b</mi><mi>c</mi><mi>d</mi></mmultiscripts></math>");
  EXPECT_TRUE(Has(multi, "DrawString \"b\"")) << Joined(multi);
  EXPECT_FALSE(Has(multi, "DrawString \"c\"")) << Joined(multi);
  EXPECT_FALSE(Has(multi, "DrawString \"d\"")) << Joined(multi);
  // A superscript without its script paints its base only; nothing raises.
  EXPECT_EQ(PaintLog(u"<math><msup><mi>x</mi></msup></math>").size(), 1u);
  // Painting without a canvas does nothing.
  doc->Paint(nullptr, TRectF{0, 0, 10, 10});
}

}  // namespace
}  // namespace ht
