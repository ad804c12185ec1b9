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

// The random choices and the ids of a generated document.
class TGeneratedDocument {
 public:
  Integer Count() const { return FCount; }

 protected:
  explicit TGeneratedDocument(unsigned Seed) : FRandom(Seed) {}
  Integer Pick(Integer N) { return static_cast<Integer>(FRandom() % static_cast<unsigned>(N)); }

  std::mt19937 FRandom;
  Integer FCount = 0;  // the ids given so far
};

// A document of nested boxes: deep chains of relative boxes (each a layer above its container) with, here and
// there, a box of another kind and text between the boxes. Every element has an id (e0, e1, ...).
class TNestedDocument : public TGeneratedDocument {
 public:
  explicit TNestedDocument(unsigned Seed) : TGeneratedDocument(Seed) {}

  String Make() {
    std::string html;
    while (FCount < 60) Box(html, 0);
    return String(html.begin(), html.end());
  }

 private:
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

// A document of every kind of box a layer pass meets: relative boxes of negative and positive layers, absolute and
// fixed boxes, opacity, transforms, hidden boxes, boxes that scroll or clip, floats, inline blocks, list items,
// tables with relative cells, inputs, images, inline spans of their own layers, underlines, borders and generated
// content (a relative ::before of class c1, an ::after of class c2). Every div and the inner elements have ids.
class TMixedDocument : public TGeneratedDocument {
 public:
  explicit TMixedDocument(unsigned Seed) : TGeneratedDocument(Seed) {}

  String Make() {
    std::string html;
    while (FCount < 40) Box(html, 0);
    return String(html.begin(), html.end());
  }

 private:
  void Box(std::string& Out, Integer Depth) {
    static const char* const kKinds[] = {
        "position:relative",
        "position:relative;z-index:-1",
        "position:relative;z-index:3",
        "position:relative;z-index:-2;top:4px",
        "position:absolute;left:5px;top:7px",
        "position:absolute;left:2px;top:40px;z-index:1",
        "position:absolute;z-index:-3;overflow:hidden;width:30px;height:30px",
        "position:fixed;left:20px;top:30px;z-index:-1",
        "position:relative;opacity:0.5",
        "opacity:0.7",
        "transform:translate(3px,4px)",
        "position:relative;transform:rotate(10deg)",
        "position:relative;visibility:hidden",
        "visibility:hidden",
        "display:none;position:relative;z-index:4",
        "overflow:auto;height:30px",
        "overflow:scroll;height:25px;position:relative",
        "overflow:auto;height:20px;position:relative;z-index:1",
        "overflow:hidden;height:20px",
        "float:left;width:40px",
        "float:right;width:50px;position:relative;z-index:2",
        "display:inline-block;width:60px",
        "display:inline-block;position:relative;z-index:-1;width:60px",
        "display:list-item;list-style-position:inside",
        "border:2px solid red;text-decoration:underline",
        "",
    };
    const std::string id = "e" + std::to_string(FCount++);
    const Integer kind = Pick(static_cast<Integer>(std::size(kKinds)));
    Out += "<div id=" + id + " class=c" + std::to_string(Pick(3)) + " style=\"" + kKinds[kind] + ";background:#" +
           std::to_string(100 + FCount % 800) + "\">" + id;
    const Integer children = Depth > 6 || FCount > 40 ? 0 : Pick(3);
    for (Integer i = 0; i < children; ++i) {
      const std::string next = "e" + std::to_string(FCount);
      switch (Pick(8)) {
        case 0:
          ++FCount;
          Out += " <span id=" + next + " style=\"position:relative;z-index:" + std::to_string(Pick(5) - 2) +
                 "\">in " + next + "</span> ";
          break;
        case 1:
          ++FCount;
          Out += "<table><tr><td id=" + next + " style=\"position:relative\">cell</td><td>x</td></tr></table>";
          break;
        case 2:
          ++FCount;
          Out += "<input id=" + next + " value=hi>";
          break;
        case 3:
          ++FCount;
          Out += "<img id=" + next + " width=10 height=10>";
          break;
        case 4:
          Out += "<u>under " + next + "</u>";
          break;
        default:
          break;
      }
      Box(Out, Depth + 1);
      if (Pick(3) == 0) Out += "after " + std::to_string(FCount);
    }
    Out += "</div>";
  }
};

// The log without the groups that only save the state, set a matrix or a clip and restore it: they draw nothing.
// A pass of another layer that reaches a transformed box (a stacking context, painted whole in its own layer's
// pass) sets its matrix and restores it again; a pass that knows the box holds nothing of its layer leaves it out.
std::vector<std::string> WithoutEmptyStateGroups(std::vector<std::string> Lines) {
  auto stateOnly = [](const std::string& L) {
    for (const char* op : {"SaveState", "RestoreState", "MatrixTransform", "IntersectClip", "SetClip"})
      if (L == op || testing::StartsWith(L, std::string(op) + " ")) return true;
    return false;
  };
  std::vector<std::string> out;
  std::vector<size_t> open;  // where the saves still open in out stand, while nothing drawn follows them
  for (std::string& l : Lines) {
    if (l == "RestoreState" && !open.empty()) {
      out.resize(open.back());
      open.pop_back();
      continue;
    }
    if (l == "SaveState") {
      open.push_back(out.size());
    } else if (!stateOnly(l)) {
      open.clear();
    }
    out.push_back(std::move(l));
  }
  return out;
}

// Three paints of Html through view rectangles that move and shrink, with boxes scrolled between them; the logs and
// the drawn flags of e0, e1, ... after the last.
TFrame PaintThroughViews(const String& Html, Integer Count, Boolean Plain, unsigned Seed) {
  TPaintedDocument d(Html,
                     u"body { margin: 0 } div { min-height: 4px } .c1::before { content: 'B'; position: relative; "
                     u"z-index: 1 } .c2::after { content: 'A' }");
  if (Plain) d.Doc->BeforeElementDraw = [](TElement*) {};
  auto* canvas = static_cast<THtTestCanvas*>(d.Doc->Surface.get());
  std::mt19937 random(Seed);
  std::vector<TElement*> elements;
  for (Integer i = 0; i < Count; ++i) {
    const std::string id = "e" + std::to_string(i);
    elements.push_back(d.Get(String(id.begin(), id.end()).c_str()));
  }
  TFrame f;
  for (Integer k = 0; k < 3; ++k) {
    const Integer left = static_cast<Integer>(random() % 200), top = static_cast<Integer>(random() % 300);
    const Integer height = 50 + static_cast<Integer>(random() % 400);
    THtCanvasScene scene;
    scene.Init(TRect{left, top, 800 - left / 2, top + height}, nullptr);
    canvas->BeginScene(scene);
    for (TElement* e : elements)
      if (e && random() % 2) e->SetScrollTopValue(static_cast<Integer>(random() % 30));
    const std::vector<std::string> lines = WithoutEmptyStateGroups(d.Paint());
    f.Lines.push_back("-- paint " + std::to_string(k));
    f.Lines.insert(f.Lines.end(), lines.begin(), lines.end());
  }
  for (TElement* e : elements) f.Drawn.push_back(e && e->Flags.Contains(efDrawn));
  return f;
}

TEST(LayerWalk, GeneratedMixedBoxesPaintWhatThePlainWalkPaints) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TMixedDocument gen(seed);
    const String html = gen.Make();
    const TFrame plain = PaintThroughViews(html, gen.Count(), true, seed);
    const TFrame spans = PaintThroughViews(html, gen.Count(), false, seed);
    EXPECT_EQ(spans.Lines, plain.Lines);
    EXPECT_EQ(spans.Drawn, plain.Drawn);
  }
}

}  // namespace
}  // namespace ht
