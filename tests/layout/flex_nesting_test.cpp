// Nested flex containers: every item is laid out several times (measured, placed, stretched), so nested
// containers must not repeat their own work each time, and skipping a repeat must change no result.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "document/document.h"
#include "layout/element.h"
#include "layout/flex_layout.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "layout_test_helpers.h"

namespace ht {
namespace {

using testing::LaidOut;

std::string Num(double V) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", V);
  return buf;
}

// Every box, line and block the layout gives, and the document's sizes.
std::string Dump(THtDocument* Doc) {
  std::string out = "doc " + std::to_string(Doc->DocumentWidth) + "x" + std::to_string(Doc->DocumentHeight) +
                    " content " + Num(Doc->ContentWidth) + "x" + Num(Doc->ContentHeight) + "\n";
  for (TElement* e = Doc; e; e = e->NextElement()) {
    out += (e->IsTextNode() ? "text" : Utf16ToUtf8(e->Tag())) + " x=" + Num(e->RealLeft() + e->OuterRect.Left) +
           " y=" + Num(e->RealTop() + e->OuterRect.Top) + " w=" + Num(e->CalcWidth()) + " h=" + Num(e->CalcHeight()) +
           " iw=" + Num(e->InnerWidth) + " ih=" + Num(e->InnerHeight) + " cw=" + Num(e->ContentWidth) +
           " ch=" + Num(e->ContentHeight) + "\n";
    if (const TFlow* f = e->SelfFlow.get()) {
      out += " flow ch=" + Num(f->ContentHeight) + " cw=" + std::to_string(f->ContentWidth) + " rect=" +
             Num(f->ContentRect.Left) + "," + Num(f->ContentRect.Top) + "," + Num(f->ContentRect.Right) + "," +
             Num(f->ContentRect.Bottom) + "\n";
      for (const THtLineInfo& l : f->Lines)
        out += " line y=" + Num(l.Y) + " h=" + Num(l.Height) + " a=" + Num(l.Ascent) + " w=" + std::to_string(l.Width) +
               " o=" + std::to_string(l.LeftOffset) + " al=" + std::to_string(static_cast<int>(l.Align)) + "\n";
    }
    for (Integer i = 0; i < e->LineBlocks->Count(); ++i) {
      const THtLineBlock* b = e->LineBlocks->GetBlock(i);
      out += " block l=" + Num(b->Left) + " t=" + Num(b->Top) + " w=" + Num(b->LogicalWidth) +
             " h=" + Num(b->LogicalHeight) + " a=" + Num(b->Ascent) + " line=" + std::to_string(b->Line) + "\n";
    }
  }
  return out;
}

// Random flex documents: rows and columns, wrapping, growing and shrinking items of auto, fixed and percentage
// sizes with minimum and maximum sizes, containers nested up to five deep around text and pictures.
class TFlexDocuments : testing::TRandomPicks {
 public:
  using TRandomPicks::TRandomPicks;

  std::string Next() {
    const int depth = Pick(5) + 1;
    std::string body = Node(0, depth);
    if (Pick(3) == 0) body = "<p>" + Text() + "</p>" + body + "<p>" + Text() + "</p>";
    return body;
  }

 private:
  std::string Text() {
    static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "elit", "sed", "tempor"};
    std::string s = Of(words);
    for (int n = Pick(10); n > 0; --n) s += std::string(" ") + Of(words);
    return s;
  }

  std::string Leaf() {
    switch (Pick(6)) {
      case 0:
        return "<img width=" + std::to_string(16 + Pick(80)) + " height=" + std::to_string(10 + Pick(50)) + ">";
      case 1:
        return "<span>" + Text() + "</span> <b>" + Text() + "</b>";
      case 2:
        return "<p>" + Text() + "</p>";
      default:
        return Text();
    }
  }

  std::string ItemStyle() {
    static const char* const grows[] = {"", "", "flex-grow:1;", "flex-grow:2;"};
    static const char* const shrinks[] = {"", "", "flex-shrink:0;", "flex-shrink:2;"};
    static const char* const bases[] = {"", "", "", "flex-basis:50px;", "flex-basis:25%;"};
    static const char* const widths[] = {"", "", "width:40px;", "width:120px;", "width:30%;", "width:55%;"};
    static const char* const heights[] = {"", "", "", "height:20px;", "height:80px;"};
    static const char* const mins[] = {"", "", "", "min-width:60px;", "min-width:150px;", "min-height:50px;"};
    static const char* const maxes[] = {"", "", "", "max-width:50px;", "max-width:40%;", "max-height:30px;"};
    static const char* const boxes[] = {"", "", "margin:3px;", "padding:4px;", "border:2px solid;"};
    static const char* const selves[] = {"", "", "", "align-self:center;", "align-self:stretch;"};
    return std::string(Of(grows)) + Of(shrinks) + Of(bases) + Of(widths) + Of(heights) + Of(mins) + Of(maxes) +
           Of(boxes) + Of(selves);
  }

  std::string Node(int Depth, int MaxDepth) {
    if (Depth >= MaxDepth || (Depth > 0 && Pick(10) < 3)) return Leaf();
    static const char* const dirs[] = {"row", "row", "column", "row-reverse", "column-reverse"};
    static const char* const wraps[] = {"", "flex-wrap:wrap;", "flex-wrap:wrap-reverse;"};
    static const char* const aligns[] = {"", "align-items:stretch;", "align-items:center;", "align-items:flex-end;"};
    static const char* const justs[] = {"", "", "justify-content:center;", "justify-content:space-between;"};
    std::string style = std::string("display:flex;flex-direction:") + Of(dirs) + ";" + Of(wraps) + Of(aligns) +
                        Of(justs) + (Pick(3) == 0 ? ItemStyle() : "");
    std::string kids;
    for (int n = Pick(4) + 1; n > 0; --n)
      kids += Pick(5) < 3 ? Node(Depth + 1, MaxDepth)
                          : "<div style=\"" + ItemStyle() + "\">" + (Pick(2) ? Node(Depth + 2, MaxDepth) : Leaf()) +
                                "</div>";
    return "<div style=\"" + style + "\">" + kids + "</div>";
  }
};

TEST(FlexNesting, SkippedRepeatsGiveTheSameLayout) {
  TFlexDocuments docs(20261217);
  // Every key a container keeps of the state below it is checked against a new walk of its subtree.
  SetFlexKeyCheck(true);
  const Int64 mismatches = FlexKeyMismatches();
  for (int i = 0; i < 120; ++i) {
    const std::string html = docs.Next();
    for (Integer width : {800, 333}) {
      SetFlexLayoutSkips(false);
      const std::string full = Dump(LaidOut(html, width).get());
      SetFlexLayoutSkips(true);
      const std::string skipped = Dump(LaidOut(html, width).get());
      ASSERT_EQ(full, skipped) << "at " << width << ": " << html;
      ASSERT_EQ(FlexKeyMismatches(), mismatches) << "at " << width << ": " << html;
    }
  }
  SetFlexKeyCheck(false);
}

// The border box of every element but text, one per line, in document order.
std::string Boxes(THtDocument* Doc) {
  std::string out;
  for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode())
      out += Utf16ToUtf8(e->Tag()) + " " + Num(e->RealLeft() + e->OuterRect.Left) + "," +
             Num(e->RealTop() + e->OuterRect.Top) + " " + Num(e->CalcWidth()) + "x" + Num(e->CalcHeight()) + "\n";
  return out;
}

// A few levels of rows and columns, stretched and not, around text that wraps: the boxes are those the layout gave
// before containers kept keys of the state below them, with and without skipped repeats.
TEST(FlexNesting, NestedRowsAndColumnsKeepTheirBoxes) {
  struct TCase {
    const char* Html;
    Integer Width;
    const char* Boxes;
  };
  const TCase cases[] = {
      {"<div style=\"display:flex;width:300px\">"
       "<div style=\"display:flex;flex-direction:column\">"
       "<div style=\"display:flex\"><div>lorem ipsum dolor sit amet elit sed tempor</div>"
       "<div style=\"flex-grow:1\">x</div></div>"
       "<div style=\"align-self:center\">sit</div></div>"
       "<div style=\"display:flex;align-items:flex-start;flex-wrap:wrap;flex-grow:1\">"
       "<div style=\"width:80px\">lorem ipsum dolor</div><div style=\"width:80px\">amet</div></div></div>",
       400, "div 0,0 300x76.8000031\n"
       "div 0,0 214x76.8000031\n"
       "div 0,0 214x38.4000015\n"
       "div 0,0 206x38.4000015\n"
       "div 206,0 8x38.4000015\n"
       "div 0,38.4000015 214x19.2000008\n"
       "div 214,0 86x76.8000031\n"
       "div 214,0 80x57.6000023\n"
       "div 214,57.6000023 80x19.2000008\n"},
      {"<div style=\"display:flex;flex-direction:column\">"
       "<div style=\"display:flex;align-items:center\"><div style=\"display:flex;flex-direction:column\">"
       "<span>a b c d e f g h i j k l m n o p q r s t u v w x y z</span></div>"
       "<div style=\"height:40px\">tall</div></div>"
       "<div style=\"display:flex\"><div style=\"display:flex;flex-wrap:wrap;width:120px\">"
       "<div>lorem ipsum</div><div>dolor sit amet</div><div style=\"flex-grow:1\">sed</div></div></div></div>",
       150, "div 0,0 150x134.400009\n"
       "div 0,0 150x76.8000031\n"
       "div 0,0 118x76.8000031\n"
       "span 0,0 118x76.8000031\n"
       "div 118,18.4000015 32x40\n"
       "div 0,76.8000031 150x57.6000061\n"
       "div 0,76.8000031 120x57.6000023\n"
       "div 0,76.8000031 88x19.2000008\n"
       "div 0,96 112x19.2000008\n"
       "div 0,115.200005 120x19.2000008\n"},
      {"<div style=\"display:flex;flex-direction:column-reverse;height:200px\">"
       "<div style=\"display:flex;flex-direction:row-reverse\"><div style=\"display:flex;flex-direction:column\">"
       "<div>lorem ipsum dolor sit amet</div><div style=\"align-self:flex-end\">elit</div></div>"
       "<div style=\"display:flex;align-items:stretch\"><div style=\"padding:3px;border:1px solid\">sed tempor</div>"
       "</div></div><div>ipsum</div></div>",
       200, "div 0,0 200x200\n"
       "div 0,142.399994 200x57.6000061\n"
       "div 56,142.399994 144x57.6000023\n"
       "div 56,142.399994 144x38.4000015\n"
       "div 56,180.799988 144x19.2000008\n"
       "div 0,142.399994 56x57.6000023\n"
       "div 0,142.399994 56x46.4000015\n"
       "div 0,123.199997 200x19.1999969\n"},
  };
  for (const TCase& c : cases) {
    for (Boolean skips : {false, true}) {
      SetFlexLayoutSkips(skips);
      EXPECT_EQ(Boxes(LaidOut(c.Html, c.Width).get()), c.Boxes) << (skips ? "skipping: " : "") << c.Html;
    }
  }
  SetFlexLayoutSkips(true);
}

// A window is resized all the time: a document laid out again at another width must give what a document laid out
// once at that width gives, with whatever the passes before kept for reuse.
TEST(FlexNesting, ALayoutAtAnotherWidthEqualsAFreshOne) {
  std::vector<std::string> docs = {
      // An item of a percentage width clamped by a minimum around a picture.
      "<div style=\"display:flex;flex-direction:column-reverse;align-items:stretch;\">"
      "<div style=\"width:55%;min-width:60px;max-height:30px;margin:3px;\"><img width=66 height=17></div>"
      "<div style=\"flex-basis:25%;max-width:40%;\">lorem ipsum dolor sit amet</div></div>",
      // Rows that wrap at one width and not at the other, around text and pictures.
      "<div style=\"display:flex;flex-wrap:wrap;\"><div style=\"width:30%;min-width:150px;\">lorem ipsum dolor sit "
      "amet elit sed</div><div style=\"flex-grow:1;\"><img width=90 height=30></div>"
      "<div style=\"width:120px;\"><p>tempor sed</p></div></div>",
      // Blocks in and around a column whose items shrink.
      "<p>lorem ipsum dolor sit amet elit sed tempor lorem ipsum dolor</p>"
      "<div style=\"display:flex;flex-direction:column;\"><div style=\"max-width:40%;padding:4px;\">"
      "<span>sit amet</span> <b>elit sed tempor</b></div><div style=\"display:flex;\"><div style=\"flex-shrink:2;"
      "width:55%;\">dolor</div><div style=\"min-width:60px;\"><img width=40 height=12></div></div></div>",
      // Pictures that are blocks themselves, in items of nested rows that grow.
      "<div style=\"display:flex;\"><div style=\"display:flex;flex-grow:1;width:30%;\"><img style=\"display:block;"
      "\" width=50 height=21><div style=\"flex-grow:2;\"><img style=\"display:block;\" width=70 height=13>"
      "</div></div><div style=\"width:40px;\">sed</div></div>",
      // Nested rows beside a float of their container's, and a float in an item of theirs.
      "<div style=\"float:left;width:50px;height:40px;\"></div><div style=\"display:flex;\"><div style=\"display:"
      "flex;flex-grow:1;\"><div style=\"display:flex;\">lorem ipsum</div><div><div style=\"float:right;width:"
      "30%;height:9px;\"></div>dolor sit amet elit</div></div><div style=\"display:flex;\">sed tempor</div></div>",
  };
  TFlexDocuments generated(20261218);
  for (int i = 0; i < 60; ++i) docs.push_back(generated.Next());
  for (const std::string& html : docs) {
    auto doc = LaidOut(html, 800);
    for (Integer width : {333, 801, 800}) {
      doc->CalcSize(width, 600);
      ASSERT_EQ(Dump(doc.get()), Dump(LaidOut(html, width).get())) << "again at " << width << ": " << html;
    }
  }
}

// Flex containers nested Depth deep around one letter.
std::string NestedRows(int Depth) {
  std::string html;
  for (int i = 0; i < Depth; ++i) html += "<div style=\"display:flex\">";
  html += "x";
  for (int i = 0; i < Depth; ++i) html += "</div>";
  return html;
}

TEST(FlexNesting, WorkGrowsLinearlyWithTheDepth) {
  const auto runs = [](int Depth) {
    const Int64 before = FlexLayoutRuns();
    (void)LaidOut(NestedRows(Depth), 800);
    return FlexLayoutRuns() - before;
  };
  const Int64 small = runs(10), large = runs(40);
  ASSERT_GT(small, 0);
  EXPECT_LT(static_cast<double>(large) / static_cast<double>(small), 6.0) << small << " -> " << large;
}

// Each level's key takes the kept keys of the levels below it, from the first layout of the document on and again
// at another width: the elements the key walks hash grow with the depth, not with its square.
TEST(FlexNesting, KeyWalksGrowLinearlyWithTheDepth) {
  // The steps of the first layout, or of a second one at another width.
  const auto steps = [](int Depth, Boolean Again) {
    const Int64 before = FlexKeyWalkSteps();
    auto doc = LaidOut(NestedRows(Depth), 800);
    const Int64 first = FlexKeyWalkSteps();
    doc->CalcSize(333, 600);
    return Again ? FlexKeyWalkSteps() - first : first - before;
  };
  for (const Boolean again : {false, true}) {
    const Int64 small = steps(10, again), large = steps(40, again);
    ASSERT_GT(small, 0);
    EXPECT_LT(static_cast<double>(large) / static_cast<double>(small), 6.0)
        << (again ? "again: " : "first: ") << small << " -> " << large;
  }
}

}  // namespace
}  // namespace ht
