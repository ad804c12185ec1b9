// Layer passes that draw from the paint's record of the boxes they only pass through, against the plain walk down
// through every box: generated documents of nested relative and absolute boxes, z-indexes, opacity, clips and
// floats log exactly the same commands and leave the same boxes marked as drawn.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/paint_walk.h"
#include "paint_test_helpers.h"

namespace ht {
namespace {

using testing::TPaintedDocument;

// The layer walk used from the given span on while the scope lasts.
class TLayerWalkSpan {
 public:
  explicit TLayerWalkSpan(Integer Span) : FOld(LayerWalkMinSpan()) { LayerWalkMinSpan() = Span; }
  ~TLayerWalkSpan() { LayerWalkMinSpan() = FOld; }
  TLayerWalkSpan(const TLayerWalkSpan&) = delete;
  TLayerWalkSpan& operator=(const TLayerWalkSpan&) = delete;

 private:
  Integer FOld;
};

// A document of nested boxes: deep chains of relative boxes (each a layer above its container) with, here and
// there, a box of another kind and text between the boxes. Every element has an id (e0, e1, ...).
class TNestedDocument {
 public:
  explicit TNestedDocument(unsigned Seed) : FRandom(Seed) {}

  String Make() {
    std::string html;
    while (FCount < 60) Box(html, 0);
    return String(html.begin(), html.end());
  }

  Integer Count() const { return FCount; }

 private:
  Integer Pick(Integer N) { return static_cast<Integer>(FRandom() % static_cast<unsigned>(N)); }

  void Box(std::string& Out, Integer Depth) {
    static const char* const kKinds[] = {
        "position:relative",
        "position:relative",
        "position:relative",
        "position:relative;z-index:-1",
        "position:relative;z-index:0",
        "position:relative;z-index:2",
        "position:relative;z-index:2;left:3px",
        "position:absolute;left:5px;top:7px",
        "position:absolute;left:2px;top:40px;z-index:1",
        "position:relative;opacity:0.5",
        "overflow:hidden;height:30px",
        "position:relative;overflow:hidden;height:45px",
        "float:left;width:40px",
        "position:relative;float:right;width:50px",
        "display:inline-block;position:relative;width:60px",
        "",
        "position:relative;top:-500px",
        "position:relative;visibility:hidden",
    };
    const std::string id = "e" + std::to_string(FCount++);
    // The outermost boxes are relative boxes that show: the chains start a layer above the body.
    const Integer kind = Depth == 0 ? 0 : Pick(static_cast<Integer>(std::size(kKinds)));
    const std::string colour = "#" + std::to_string(100 + FCount % 800);
    Out += "<div id=" + id + " style=\"" + kKinds[kind] + ";background:" + colour + "\">" + id;
    // Chains go deep: most boxes hold one box, some hold several, with text and inline boxes between them.
    const Integer children = Depth > 40 || FCount > 90 ? 0 : Pick(6) == 0 ? 2 + Pick(2) : 1;
    for (Integer i = 0; i < children; ++i) {
      if (Pick(4) == 0) {
        Out += " <span id=e" + std::to_string(FCount++) + " style=\"position:relative;top:1px\">in " +
               std::to_string(FCount) + "</span> ";
      }
      Box(Out, Depth + 1);
      if (Pick(3) == 0) Out += "after " + std::to_string(FCount);
    }
    Out += "</div>";
  }

  std::mt19937 FRandom;
  Integer FCount = 0;
};

struct TFrame {
  std::vector<std::string> Lines;
  std::vector<Boolean> Drawn;  // of e0, e1, ...
  Boolean Recorded = false;    // some pass drew from a record
};

// A fresh document painted twice (the second paint meets the records of the first); the plain walk when asked
// (a hook before each box's paint turns every index and record off).
TFrame Paint(const String& Html, Integer Count, THtCanvasClass Cls, Boolean Plain) {
  TPaintedDocument d(Html, u"body { margin: 0 } div { min-height: 4px }", Cls);
  const Integer made = LayerWalksMade();
  if (Plain) d.Doc->BeforeElementDraw = [](TElement*) {};
  (void)d.Paint();
  TFrame f;
  f.Lines = d.Paint();
  for (Integer i = 0; i < Count; ++i) {
    const std::string id = "e" + std::to_string(i);
    TElement* e = d.Get(String(id.begin(), id.end()).c_str());
    f.Drawn.push_back(e && e->Flags.Contains(efDrawn));
  }
  f.Recorded = LayerWalksMade() != made;
  return f;
}

TEST(LayerWalk, GeneratedNestedBoxesPaintWhatThePlainWalkPaints) {
  Integer recorded = 0, cases = 0;
  for (THtCanvasClass cls : {THtCanvasClass(THtTestCanvas::ClassRef()), testing::TextLayoutCanvasClass()}) {
    for (unsigned seed = 1; seed <= 24; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      TNestedDocument gen(seed);
      const String html = gen.Make();
      const TFrame plain = Paint(html, gen.Count(), cls, true);
      ASSERT_FALSE(plain.Lines.empty());
      ++cases;
      for (Integer span : {0, 16, -1}) {
        SCOPED_TRACE("from span " + std::to_string(span));
        TLayerWalkSpan from(span);
        const TFrame walked = Paint(html, gen.Count(), cls, false);
        EXPECT_EQ(walked.Lines, plain.Lines);
        EXPECT_EQ(walked.Drawn, plain.Drawn);
        if (span == 0 && walked.Recorded) ++recorded;
        EXPECT_FALSE(span < 0 && walked.Recorded);
      }
    }
  }
  // Most documents have a chain that the passes go through.
  EXPECT_GE(recorded * 2, cases);
}

// The order, checked by hand: layers ascending (the box of z-index -1 first, painted whole), each box's own text in
// its own layer's pass, so the text after a nested box comes before that box's.
TEST(LayerWalk, NestedRelativeBoxesPaintTheirTextLayerByLayer) {
  const String html =
      u"<div style=\"position:relative\">A<div style=\"position:relative;z-index:-1\">N<div "
      u"style=\"position:relative\">M</div></div><div style=\"position:relative\">B<div "
      u"style=\"position:relative\">C</div></div>D</div>";
  for (Integer span : {0, -1}) {
    SCOPED_TRACE("from span " + std::to_string(span));
    TLayerWalkSpan from(span);
    TPaintedDocument d(html);
    const std::vector<std::string> lines = d.Paint();
    std::vector<Integer> at;
    for (const char* t : {"N", "M", "A", "D", "B", "C"}) at.push_back(testing::TextAt(lines, t));
    for (size_t i = 0; i < at.size(); ++i) ASSERT_GE(at[i], 0) << i;
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << ::testing::PrintToString(lines);
  }
}

// A chain of Depth relative boxes, each a layer above the one holding it, with ids from e<First> on; Inner goes in
// the deepest.
std::string RelativeChain(Integer First, Integer Depth, const std::string& Inner = std::string()) {
  std::string html;
  for (Integer i = 0; i < Depth; ++i)
    html += "<div id=e" + std::to_string(First + i) + " style=\"position:relative;background:#" +
            std::to_string(100 + i) + "\">d" + std::to_string(i);
  html += Inner;
  for (Integer i = 0; i < Depth; ++i) html += "</div>";
  return html;
}

// A fresh document painted twice with spell checking on and the given handler (which may change the document while
// it paints); the logs of both paints.
std::vector<std::string> PaintWithHandler(const std::string& Html, THtCanvasClass Cls,
                                          const std::function<Boolean(THtDocument*, const String&)>& Handler) {
  TPaintedDocument d(String(Html.begin(), Html.end()), u"body { margin: 0 } div { min-height: 4px }", Cls);
  THtDocument* doc = d.Doc.get();
  doc->SpellChecking = true;
  doc->OnSpellCheck = [&](TElement*, const String& Word) { return Handler(doc, Word); };
  std::vector<std::string> lines = d.Paint();
  const std::vector<std::string> again = d.Paint();
  lines.insert(lines.end(), again.begin(), again.end());
  return lines;
}

// The paints of Html with and without records alike, with the handler made afresh for each.
void ExpectHandlerSeesThePlainWalk(const std::string& Html,
                                   const std::function<std::function<Boolean(THtDocument*, const String&)>()>& Make) {
  for (THtCanvasClass cls : {THtCanvasClass(THtTestCanvas::ClassRef()), testing::TextLayoutCanvasClass()}) {
    std::vector<std::string> plain;
    {
      TLayerWalkSpan off(-1);
      plain = PaintWithHandler(Html, cls, Make());
    }
    TLayerWalkSpan from(0);
    const Integer made = LayerWalksMade();
    EXPECT_EQ(PaintWithHandler(Html, cls, Make()), plain);
    EXPECT_NE(LayerWalksMade(), made);
  }
}

// The word is in an absolute box of a pass drawn from a record, ahead of the box of the same layer that holds the
// rest of the chain: the rest of that pass still paints, as it does without records.
TEST(LayerWalk, AHandlerChangingTheDocumentMidPassLeavesTheRestOfThePass) {
  const std::string html =
      "<div id=sink></div><div id=e0 style=\"position:relative\">a<div id=e1 style=\"position:relative\">b<div "
      "id=e2 style=\"position:relative\">c<div style=\"position:absolute;left:300px;top:0\">zap</div><div id=e3 "
      "style=\"position:relative\">d" +
      RelativeChain(4, 14) + "</div></div></div></div>";
  // The first time it is asked about "zap", the handler gives the empty box of id "sink" a child.
  ExpectHandlerSeesThePlainWalk(html, [] {
    return [done = false](THtDocument* Doc, const String& Word) mutable {
      if (!done && Word == u"zap") {
        done = true;
        testing::ById(Doc, u"sink")->SetInnerHTML(u"<b>new</b>");
      }
      return true;
    };
  });
}

// A handler asked about the words of a box in the pass that first paints it, as without records: one whose answers
// change after "zap" (deep in the chain, first painted by the last pass) marks none of the words of the box after
// the chain, which the second pass paints.
TEST(LayerWalk, AHandlerIsAskedAboutABoxWhenItsBoxIsFirstPainted) {
  const std::string html = "<div id=e0 style=\"position:relative\">a<div id=e1 style=\"position:relative\">b" +
                           RelativeChain(2, 16, " zap") + "<div>wrold</div></div></div>";
  ExpectHandlerSeesThePlainWalk(html, [] {
    return [seen = false](THtDocument*, const String& Word) mutable {
      seen = seen || Word == u"zap";
      return !seen || Word == u"zap";
    };
  });
}

}  // namespace
}  // namespace ht
