// The paint walk on the test canvas: what an element paints and in which order (layers of stacking contexts,
// nested contexts painted whole, a context's own text in its layer-0 pass), opacity, overflow clips, the blur
// filter, culling, the rounded-rectangle paths and the size handles.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/path.h"
#include "css/css_computed_style.h"
#include "layout/element_style.h"
#include "layout/incremental_passes.h"
#include "paint_test_helpers.h"
#include "platform/rtl/strings.h"
#include "canvas/canvas.h"

namespace ht {
namespace {

using testing::Calls;
using testing::ClippedAt;
using testing::TextAt;
using testing::TPaintedDocument;

const char16_t* const kBase = u"body { margin: 0 }";

// ---- Opacity --------------------------------------------------------------------------------------------------------

struct TOpacityCase {
  const char* Name;
  const char16_t* Opacity;
  Boolean Paints;
};

class OpacityTable : public ::testing::TestWithParam<TOpacityCase> {};

TEST_P(OpacityTable, NearZeroPaintsNothingChildrenIncluded) {
  const TOpacityCase& c = GetParam();
  TPaintedDocument d(String(u"<div style=\"opacity:") + c.Opacity + u"\">outer<div>inner</div></div>", kBase);
  const auto lines = d.Paint();
  EXPECT_EQ(TextAt(lines, "outer") >= 0, c.Paints);
  EXPECT_EQ(TextAt(lines, "inner") >= 0, c.Paints);
}

const TOpacityCase kOpacityCases[] = {
    {"within the tolerance of zero", u"0.00005", false},
    {"zero", u"0", false},
    {"just above the tolerance", u"0.001", true},
    {"opaque", u"1", true},
    {"negative", u"-3", false},
    {"above one", u"1.5", true},
};

INSTANTIATE_TEST_SUITE_P(Opacity, OpacityTable, ::testing::ValuesIn(kOpacityCases),
                         [](const auto& I) {
                           std::string n = I.param.Name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// An opacity above 1 (nested ones multiplying up included) paints as opaque: the alpha byte never wraps.
TEST(PaintOpacity, AnOpacityAboveOnePaintsAsOpaque) {
  auto backgrounds = [](const char16_t* Outer, const char16_t* Inner) {
    TPaintedDocument d(String(u"<div style=\"height:20px;background:#336699;opacity:") + Outer +
                           u"\"><div style=\"height:10px;background:#996633;opacity:" + Inner + u"\"></div></div>",
                       kBase);
    std::vector<std::string> out;
    for (const std::string& l : d.Paint())
      if (l.find("#") != std::string::npos) out.push_back(l);
    return out;
  };
  const auto opaque = backgrounds(u"1", u"1");
  ASSERT_EQ(opaque.size(), 2u);
  EXPECT_EQ(backgrounds(u"1.5", u"1.5"), opaque);
  EXPECT_EQ(backgrounds(u"1e30", u"1e30"), opaque);
  EXPECT_EQ(backgrounds(u"1", u"1e38"), opaque);
}

// ---- Layers -------------------------------------------------------------------------------------------------------

TEST(PaintLayers, APositionedChildOfAStaticClippingParentIsPaintedLaterAndUnclipped) {
  TPaintedDocument d(
      u"<div id=p style=\"overflow:hidden;height:50px\">low<div style=\"position:relative;z-index:2\">high</div>"
      u"</div><div>after</div>",
      kBase);
  const auto lines = d.Paint();
  const Integer low = TextAt(lines, "low"), high = TextAt(lines, "high"), after = TextAt(lines, "after");
  ASSERT_GE(low, 0);
  ASSERT_GE(high, 0);
  ASSERT_GE(after, 0);
  // After every layer-0 text of the document, whatever its place in the tree.
  EXPECT_GT(high, after);
  EXPECT_GT(high, low);
  // The parent clips its own layer's content, not the pass of layer 6.
  EXPECT_TRUE(ClippedAt(lines, static_cast<size_t>(low)));
  EXPECT_FALSE(ClippedAt(lines, static_cast<size_t>(high)));
  EXPECT_EQ(Calls(lines, "DrawString").size(), 3u);
}

TEST(PaintLayers, ANestedContextIsPaintedWholeInItsParentsPassForItsLayer) {
  TPaintedDocument d(
      u"<div style=\"position:relative;z-index:1\">a1"
      u"<div style=\"position:relative;z-index:1\">n1<div style=\"position:relative;z-index:2\">n2</div>n3</div>"
      u"a2</div><div>root</div>",
      kBase);
  const auto lines = d.Paint();
  const Integer a1 = TextAt(lines, "a1"), a2 = TextAt(lines, "a2"), n1 = TextAt(lines, "n1"),
                n2 = TextAt(lines, "n2"), n3 = TextAt(lines, "n3"), root = TextAt(lines, "root");
  for (Integer i : {a1, a2, n1, n2, n3, root}) ASSERT_GE(i, 0);
  // The outer context (layer 3 of the root) after the root's layer 0.
  EXPECT_LT(root, a1);
  // Its own text in its pass 0, the nested context in its pass 3: all its layers, ascending.
  EXPECT_LT(a1, a2);
  EXPECT_LT(a2, n1);
  EXPECT_LT(n1, n3);
  EXPECT_LT(n3, n2);
  // Painted once: not in the other passes.
  EXPECT_EQ(Calls(lines, "DrawString").size(), 6u);
}

TEST(PaintLayers, AContextsOwnTextIsPaintedInItsLayerZeroPass) {
  TPaintedDocument d(u"<div style=\"position:relative;z-index:1\">own<div>child</div></div>", kBase);
  const auto lines = d.Paint();
  EXPECT_GE(TextAt(lines, "own"), 0);
  EXPECT_GE(TextAt(lines, "child"), 0);
  EXPECT_LT(TextAt(lines, "own"), TextAt(lines, "child"));
}

TEST(PaintLayers, NegativeLayersComeFirst) {
  TPaintedDocument d(u"<div>zero</div><div style=\"position:relative;z-index:-1\">below</div>", kBase);
  const auto lines = d.Paint();
  ASSERT_GE(TextAt(lines, "below"), 0);
  EXPECT_LT(TextAt(lines, "below"), TextAt(lines, "zero"));
}

TEST(PaintLayers, EveryDrawnElementIsMarkedDrawnAndAHiddenOneIsNotPainted) {
  TPaintedDocument d(u"<div id=a>text<span id=s>in</span></div><div id=h style=\"visibility:hidden\">x</div>",
                     kBase);
  d.Paint();
  EXPECT_TRUE(d.Get(u"a")->Flags.Contains(efDrawn));
  EXPECT_TRUE(d.Get(u"s")->Flags.Contains(efDrawn));
  EXPECT_TRUE(AsTextElement(d.Get(u"a")->GetNode(0))->Flags.Contains(efDrawn));
  EXPECT_EQ(TextAt(d.Lines(), "x"), -1);
}

// ---- Overflow clips -------------------------------------------------------------------------------------------------

struct TClipCase {
  const char* Name;
  const char16_t* Overflow;
  const char* Clip;  // the IntersectClip line, "" for none
};

class ClipTable : public ::testing::TestWithParam<TClipCase> {};

// The padding box of the div: margin 5, border 2, padding 3, 30 high: (7, 7) to (793, 43).
TEST_P(ClipTable, ClipsToThePaddingBoxOnTheAxesThatClip) {
  const TClipCase& c = GetParam();
  TPaintedDocument d(String(u"<div style=\"margin:5px;border:2px solid;padding:3px;height:30px;") + c.Overflow +
                         u"\">text</div>",
                     kBase);
  const auto lines = d.Paint();
  const auto clips = Calls(lines, "IntersectClip");
  if (c.Clip[0] == 0) {
    EXPECT_TRUE(clips.empty());
  } else {
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0], std::string("IntersectClip ") + c.Clip);
    EXPECT_TRUE(ClippedAt(lines, static_cast<size_t>(TextAt(lines, "text"))));
    // The state is restored after the content.
    EXPECT_EQ(Calls(lines, "SaveState").size(), Calls(lines, "RestoreState").size());
  }
}

const TClipCase kClipCases[] = {
    {"visible", u"overflow:visible", ""},
    {"hidden on both axes", u"overflow:hidden", "7,7,793,43"},
    {"hidden across only", u"overflow-x:hidden", "7,-1000000,793,1000000"},
    {"hidden down only", u"overflow-y:hidden", "-1000000,7,1000000,43"},
};

INSTANTIATE_TEST_SUITE_P(Clips, ClipTable, ::testing::ValuesIn(kClipCases), [](const auto& I) {
  std::string n = I.param.Name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(PaintClip, AClippingBoxWithoutHeightPaintsNothing) {
  TPaintedDocument d(u"<div style=\"overflow:hidden;height:0\">gone</div><div>kept</div>", kBase);
  const auto lines = d.Paint();
  EXPECT_EQ(TextAt(lines, "gone"), -1);
  EXPECT_GE(TextAt(lines, "kept"), 0);
  EXPECT_TRUE(Calls(lines, "IntersectClip").empty());
}

TEST(PaintClip, AStateSavedForAClipIsRestoredWhenTheContentRaises) {
  TPaintedDocument d(u"<div style=\"overflow:hidden;height:40px\"><div id=in>text</div></div>", kBase);
  d.Doc->BeforeElementDraw = [](TElement* E) {
    if (E->GetAttribute(u"id") == u"in") throw Exception(u"paint failed");
  };
  THtCanvas* surface = d.Doc->Surface.get();
  const Integer depth = surface->StateStackIndex();
  // What the content raises ends the content's paint alone; the clip's state is restored all the same.
  EXPECT_NO_THROW(d.Doc->Draw(d.Doc->FRootFlow.get(), THtDrawInfo{}));
  EXPECT_EQ(surface->StateStackIndex(), depth);
}

// ---- Transforms -----------------------------------------------------------------------------------------------------

TEST(PaintTransform, ATransformedBoxPaintsUnderItsMatrixAndRestoresTheSurface) {
  TPaintedDocument d(u"<div style=\"transform:translate(10px,20px);height:20px\">moved</div>", kBase);
  const auto lines = d.Paint();
  const auto matrices = Calls(lines, "MatrixTransform");
  ASSERT_EQ(matrices.size(), 1u);
  const Integer moved = TextAt(lines, "moved");
  ASSERT_GE(moved, 0);
  EXPECT_EQ(d.Doc->Surface->StateStackIndex(), -1);
  EXPECT_EQ(Calls(lines, "SaveState").size(), Calls(lines, "RestoreState").size());
}

// ---- Filters ------------------------------------------------------------------------------------------------------

TEST(PaintFilter, ABlurBlursTheBorderBoxWithTheRadiusAsWritten) {
  TPaintedDocument d(u"<div style=\"filter:blur(5px);margin:4px;height:10px\">x</div>"
                     u"<div style=\"filter:grayscale(1);height:10px\">y</div>",
                     kBase);
  const auto blurs = Calls(d.Paint(), "BlurRect");
  ASSERT_EQ(blurs.size(), 1u);
  EXPECT_TRUE(testing::StartsWith(blurs[0], "BlurRect 4,4,796,14 path("));
  EXPECT_TRUE(blurs[0].size() > 2 && blurs[0].substr(blurs[0].size() - 2) == " 5") << blurs[0];
}

// A radius from a message reaches the canvas as a finite number; the canvas holds the blur to what it can draw.
TEST(PaintFilter, AHugeOrBrokenRadiusStillPaintsAFiniteBlur) {
  TPaintedDocument d(u"<div style=\"filter:blur(100000px);height:10px\">x</div>", kBase);
  const auto blurs = Calls(d.Paint(), "BlurRect");
  ASSERT_EQ(blurs.size(), 1u);
  EXPECT_NE(blurs[0].find(" 100000"), std::string::npos) << blurs[0];
}

// ---- Culling ------------------------------------------------------------------------------------------------------

TEST(PaintCulling, ABoxBelowTheViewportIsNotPainted) {
  TPaintedDocument d(u"<div style=\"height:700px\">top</div><div>below</div>", kBase);
  const auto lines = d.Paint();
  EXPECT_GE(TextAt(lines, "top"), 0);
  EXPECT_EQ(TextAt(lines, "below"), -1);
}

// A long flow keeps an index of the boxes that cull themselves, so that a frame visits only those near the view.
// Whatever the scroll position, the frame must be the one the plain walk paints (a draw handler turns the index
// off): boxes with shadows reaching into the view, boxes that do not clip (visited always), text between the boxes,
// positioned words with layers of their own, a relatively placed box.
TEST(PaintCulling, ALongFlowPaintsWhatThePlainWalkPaintsAtEveryScrollPosition) {
  String html;
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    const String id(n.begin(), n.end());
    if (i % 37 == 5) {
      html += u"<div style=\"height:40px\">open " + id + u"<span style=\"position:relative;top:60px\">low</span></div>";
    } else if (i % 41 == 7) {
      html += u"loose words " + id;
    } else {
      String style = u"height:30px;margin:4px;overflow:hidden;background:#eee";
      if (i % 11 == 3) style += u";box-shadow:0 0 25px 10px #000";
      if (i % 53 == 9) style += u";position:relative;top:-45px";
      html += u"<div style=\"" + style + u"\">balloon " + id +
              (i % 13 == 4 ? u" <span style=\"position:relative;z-index:" + id + u"\">up</span>" : String()) +
              u"</div>";
    }
  }
  TPaintedDocument d(html, kBase);
  const Single height = d.Doc->OuterRect.Bottom - d.Doc->OuterRect.Top;
  ASSERT_GT(height, 3000);
  const auto frame = [&](Single ScrollY, Boolean Plain) {
    d.Doc->BeforeElementDraw = Plain ? TElementNotifyEvent([](TElement*) {}) : TElementNotifyEvent();
    d.Log->Clear();
    THtDrawInfo di{};
    di.CY = -ScrollY;
    d.Doc->Draw(d.Doc->FRootFlow.get(), di);
    return d.Lines();
  };
  for (Single y : {Single(0), Single(17), height / 3, height / 2 + 3, height - 600, height - 10, height + 500}) {
    SCOPED_TRACE(y);
    const auto indexed = frame(y, false);
    EXPECT_EQ(indexed, frame(y, true));
    EXPECT_EQ(indexed, frame(y, false));
  }
  // The frames above did use an index (the body's flow has hundreds of blocks).
  TElement* body = d.Doc->BodyElement;
  ASSERT_TRUE(body && body->SelfFlow);
  EXPECT_TRUE(body->SelfFlow->PaintIndex != nullptr);
}

// Passes that skip the boxes with nothing in their layer paint what the walk of every box in every pass paints (a
// draw handler turns the skipping off): many layers side by side in a long flow, relative boxes nested in layers
// of their own, static boxes holding layered words, negative layers, contexts opened by opacity, clipping parents,
// a table and loose text between them.
TEST(PaintLayers, SkippingBoxesOutsideAPassesLayerPaintsWhatTheWholeWalkPaints) {
  String html;
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    const String id(n.begin(), n.end());
    const String z = IntToStr((i * 7919) % 23 - 11);
    switch (i % 9) {
      case 0:
        html += u"<div style=\"position:relative;z-index:" + z + u"\">z " + id + u"</div>";
        break;
      case 1:
        html += u"<div style=\"position:relative\">r" + id + u"<div style=\"position:relative\">rr" + id +
                u"<div style=\"position:relative;top:-3px\">rrr" + id + u"</div></div></div>";
        break;
      case 2:
        html += u"<div style=\"overflow:hidden;height:12px\">s " + id + u" <span style=\"position:relative;z-index:" +
                z + u"\">up</span> <b>b</b></div>";
        break;
      case 3:
        html += u"<div style=\"opacity:0.5\">o " + id + u"<div style=\"position:relative;z-index:2\">in</div></div>";
        break;
      case 4:
        html += u"loose " + id;
        break;
      case 5:
        html += u"<table><tr><td style=\"position:relative;z-index:" + z + u"\">t " + id + u"</td></tr></table>";
        break;
      case 6:
        html += u"<div style=\"position:absolute;left:5px;top:" + IntToStr(i * 3) + u"px;z-index:" + z + u"\">a " +
                id + u"</div>";
        break;
      default:
        html += u"<p style=\"z-index:" + z + u"\">p " + id + u"</p>";
        break;
    }
  }
  TPaintedDocument d(html, kBase);
  const Single height = d.Doc->OuterRect.Bottom - d.Doc->OuterRect.Top;
  const auto frame = [&](Single ScrollY, Boolean Plain) {
    d.Doc->BeforeElementDraw = Plain ? TElementNotifyEvent([](TElement*) {}) : TElementNotifyEvent();
    d.Log->Clear();
    THtDrawInfo di{};
    di.CY = -ScrollY;
    d.Doc->Draw(d.Doc->FRootFlow.get(), di);
    return d.Lines();
  };
  for (Single y : {Single(0), height / 2, height - 300}) {
    SCOPED_TRACE(y);
    const auto skipping = frame(y, false);
    EXPECT_EQ(skipping, frame(y, true));
    EXPECT_EQ(skipping, frame(y, false));
  }
  TElement* body = d.Doc->BodyElement;
  ASSERT_TRUE(body && body->SelfFlow);
  EXPECT_TRUE(body->SelfFlow->LayerIndex != nullptr);
  EXPECT_GT(d.Doc->FZIndexes.size() + body->FZIndexes.size(), 20u);
}

// ---- Before a pass -------------------------------------------------------------------------------------------------

// The walk before every frame learns which subtrees have work (scroll bars, classes with their own preparation) and
// skips the others until the tree changes.
TEST(PaintPreparation, SubtreesWithoutWorkAreSkippedUntilTheTreeChanges) {
  TPaintedDocument d(u"<div id=a><p>x <b>y</b></p></div><div id=b><img width=5 height=5></div>", kBase);
  d.Doc->BeforePaint();
  EXPECT_FALSE(d.Get(u"a")->FPaintPrepNeeded);
  EXPECT_TRUE(d.Get(u"b")->FPaintPrepNeeded);  // an image is no plain element: always reached
  EXPECT_TRUE(d.Doc->FPaintPrepNeeded);
  d.Get(u"a")->SetInnerHTML(u"<img width=5 height=5>");
  d.Get(u"b")->SetInnerHTML(u"plain");
  d.Doc->CalcSize(800, 600);
  d.Doc->BeforePaint();
  EXPECT_TRUE(d.Get(u"a")->FPaintPrepNeeded);
  EXPECT_FALSE(d.Get(u"b")->FPaintPrepNeeded);
}

// The notes outlive layouts: edits mark what they touch, so a walk after edits finds work wherever a whole walk of
// the same tree does (for elements shown), among the many children of a listed parent too, and never reaches an
// element that left.
TEST(PaintPreparation, NotesKeptAcrossEditsFindWhatAWholeWalkFinds) {
  static TObject host;
  String html;
  for (Integer i = 0; i < 80; ++i)
    html += String(u"<div id=m") + IntToStr(i) + u"><p>message <b>" + IntToStr(i) + u"</b></p></div>";
  TPaintedDocument d(html, String(kBase) + u".s{overflow:auto;height:20px}");
  d.Doc->Control = &host;
  d.Doc->CalcSize(800, 600);
  d.Doc->BeforePaint();
  TElement* body = d.Doc->BodyElement;
  ASSERT_TRUE(body);
  EXPECT_FALSE(body->FPaintPrepNeeded);
  const auto withWork = [&] {
    std::vector<TElement*> out;
    for (TElement* e = d.Doc.get(); e; e = e->NextElement())
      if (e->FPaintPrepNeeded && !e->IsTextNode()) out.push_back(e);
    return out;
  };
  const auto edit = [&](const std::function<void()>& Edit) {
    Edit();
    d.Doc->RecalcStyles();
    d.Doc->CalcSize(800, 600);
    d.Doc->BeforePaint();
    const std::vector<TElement*> kept = withWork();
    // A whole walk of the same tree.
    d.Doc->Passes().PaintPrepMade = 0;
    d.Doc->BeforePaint();
    const std::vector<TElement*> whole = withWork();
    for (TElement* e : whole)
      EXPECT_NE(std::find(kept.begin(), kept.end(), e), kept.end()) << Utf16ToUtf8(e->Tag()) << " " << Utf16ToUtf8(e->Id());
  };
  // A balloon with scroll bars appended to the listed parent, one inserted in the middle, text given scroll bars by
  // a new class, children removed and freed, a subtree moved under another parent.
  edit([&] { body->AddHTML(u"<div id=n1 class=s><p>1</p><p>2</p><p>3</p></div>"); });
  EXPECT_TRUE(d.Get(u"n1")->FPaintPrepNeeded);
  edit([&] { d.Get(u"m40")->SetInnerHTML(u"<div id=n2 class=s><p>1</p><p>2</p><p>3</p></div>"); });
  EXPECT_TRUE(d.Get(u"n2")->FPaintPrepNeeded);
  EXPECT_FALSE(d.Get(u"m41")->FPaintPrepNeeded);
  edit([&] { d.Get(u"m10")->SetAttr(u"class", u"s"); });
  EXPECT_TRUE(d.Get(u"m10")->FPaintPrepNeeded);
  edit([&] {
    body->DeleteChild(d.Get(u"n1"));
    body->DeleteChild(d.Get(u"m40"));
  });
  edit([&] { d.Get(u"m3")->Add(d.Get(u"m10")); });
  EXPECT_TRUE(d.Get(u"m3")->FPaintPrepNeeded);
  // Hidden and shown again: the scroll bars are still found.
  edit([&] { d.Get(u"m10")->SetAttr(u"style", u"display:none"); });
  edit([&] { d.Get(u"m10")->SetAttr(u"style", u""); });
  EXPECT_TRUE(d.Get(u"m10")->FPaintPrepNeeded);
  // The same in a table cell (rows note only their shown cells).
  edit([&] { body->AddHTML(u"<table><tr><td><div id=t1 class=s><p>1</p><p>2</p><p>3</p></div></td></tr></table>"); });
  edit([&] { d.Get(u"t1")->SetAttr(u"style", u"display:none"); });
  edit([&] { d.Get(u"t1")->SetAttr(u"style", u""); });
  EXPECT_TRUE(d.Get(u"t1")->FPaintPrepNeeded);
  // Markup added (through a holder added and freed at once) and a child just added freed again leave the body's
  // list in place, so that the next walk does not meet every child.
  edit([&] {
    body->AddHTML(u"<div id=n3 class=s><p>1</p><p>2</p><p>3</p></div>");
    body->AddHTML(u"<div id=n4><p>x</p></div>");
    body->DeleteChild(d.Get(u"n4"));
    EXPECT_EQ(d.Doc->Passes().PaintPrepLists.count(body), 1u);
  });
  EXPECT_TRUE(d.Get(u"n3")->FPaintPrepNeeded);
}

// ---- Pages --------------------------------------------------------------------------------------------------------

struct TPageCase {
  const char* Name;
  const char16_t* Page;
  Integer DocPage, ForcedPage, APage;
  Boolean Complete;
  Boolean OnPage;
};

class PageTable : public ::testing::TestWithParam<TPageCase> {};

TEST_P(PageTable, TellsWhetherARunningElementShows) {
  const TPageCase& c = GetParam();
  TPaintedDocument d(String(u"<div id=r style=\"page:") + c.Page + u"\">r</div>", kBase);
  d.Doc->Page = c.DocPage;
  d.Doc->ForcedPage = c.ForcedPage;
  if (c.Complete) d.Doc->Flags.Include(efCompletelyDrawn);
  EXPECT_EQ(d.Get(u"r")->IsOnPage(c.APage), c.OnPage);
}

const TPageCase kPageCases[] = {
    {"first on that page", u"first", 3, 0, 3, false, true},
    {"first on another page", u"first", 4, 0, 3, false, false},
    {"last when everything is drawn", u"last", 4, 0, 1, true, true},
    {"last while more remains", u"last", 4, 0, 1, false, false},
    {"odd", u"odd", 3, 0, 1, false, true},
    {"even", u"even", 3, 0, 1, false, false},
};

INSTANTIATE_TEST_SUITE_P(Pages, PageTable, ::testing::ValuesIn(kPageCases), [](const auto& I) {
  std::string n = I.param.Name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(PaintPages, OnlyPagedOutputKnowsEarlierPages) {
  TPaintedDocument d(u"<div id=a>a</div>", kBase);
  TElement* a = d.Get(u"a");
  a->StartPage = 1;
  d.Doc->Page = 2;
  EXPECT_TRUE(a->NotOnEarlierPage());
  d.Doc->Paged = true;
  EXPECT_FALSE(a->NotOnEarlierPage());
  a->StartPage = 2;
  EXPECT_TRUE(a->NotOnEarlierPage());
}

TEST(PaintPages, TheOrientationAttributeChoosesTheNextPage) {
  TPaintedDocument d(u"<div id=a orientation=landscape>a</div><div id=b orientation=sideways>b</div>", kBase);
  d.Get(u"a")->SetPageOrientation();
  EXPECT_EQ(d.Doc->FNextPageOrientation, coLandscape);
  d.Get(u"b")->SetPageOrientation();
  EXPECT_EQ(d.Doc->FNextPageOrientation, coLandscape);
}

// ---- Paths and handles ----------------------------------------------------------------------------------------------

std::string PathData(const THtPath* P) { return Utf16ToUtf8(static_cast<const THtCustomPath*>(P)->AsString()); }

TEST(BorderPaths, SquareCornersGiveARectangleAndEqualOnesOneRoundedRectangle) {
  TPaintedDocument d(u"<div id=a>a</div><div id=b style=\"border-radius:10px\">b</div>"
                     u"<div id=c style=\"border-radius:100px\">c</div>",
                     kBase);
  const TRectF r{0, 0, 100, 40};
  auto square = d.Get(u"a")->CreateBorderPath(r, false);
  auto round = d.Get(u"b")->CreateBorderPath(r, true);
  auto capped = d.Get(u"c")->CreateBorderPath(r, false);
  EXPECT_TRUE(square->GetFillModeWinding());
  EXPECT_EQ(PathData(square.get()), PathData(d.Get(u"a")->CreateClipPath(r).get()));
  EXPECT_NE(PathData(round.get()), PathData(square.get()));
  // A radius larger than half the box is half the smaller side: 100 becomes 20, the ends are half circles.
  auto expected = THtCustomPath::ClassRef()->Create(false);
  expected->AddRoundRect(0, 0, 100, 40, 20, 20);
  EXPECT_EQ(PathData(capped.get()), PathData(expected.get()));
}

// A clip of an empty box with rounded corners is the empty rectangle a square box gives: no pixel stays open.
TEST(BorderPaths, AnEmptyBoxClipsEverythingWhateverItsRadii) {
  TPaintedDocument d(u"<div id=a>a</div><div id=b style=\"border-radius:1e38px 5px\">b</div>", kBase);
  for (const TRectF& r : {TRectF{5, 5, 5, 5}, TRectF{5, 5, 50, 5}, TRectF{5, 5, 5, 50}})
    EXPECT_EQ(PathData(d.Get(u"b")->CreateClipPath(r).get()), PathData(d.Get(u"a")->CreateClipPath(r).get()));
}

TEST(BorderPaths, AnEmptyBoxGivesAnEmptyPath) {
  TPaintedDocument d(u"<div id=b style=\"border-radius:10px\">b</div>", kBase);
  EXPECT_EQ(PathData(d.Get(u"b")->CreateBorderPath(TRectF{0, 0, 0, 40}, false).get()), "");
}

TEST(SizeHandles, SquareAndRoundHandles) {
  TPaintedDocument d(u"<div id=a>a</div>", kBase);
  TElement* a = d.Get(u"a");
  a->DrawSizeHandle(50, 60, 5, 0xFF102030u, 2);
  a->DrawSizeHandle(50, 60, 8, 0xFF102030u, 1);
  const auto lines = d.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "FillRectangle brush(#50102030) 45 55 10 10");
  EXPECT_EQ(lines[1], "DrawRectangle pen(#ff102030,1) 45 55 10 10");
  EXPECT_EQ(lines[2], "FillEllipse brush(#ff102030) 42 52 16 16");
  EXPECT_TRUE(testing::StartsWith(lines[3], "FillEllipse brush(")) << lines[3];
  EXPECT_NE(lines[3].find(" 45 55 5 5"), std::string::npos) << lines[3];
}


// ---- Absolutely positioned boxes -----------------------------------------------------------------------------------

struct TAbsoluteCase {
  const char* Name;
  const char16_t* Container;  // the relative container's own style
  const char16_t* Between;    // a static box between the container and the child, or empty
};

class AbsoluteTable : public ::testing::TestWithParam<TAbsoluteCase> {};

// The child is painted and hit where its box lies: at the container's padding box plus left and top, once.
TEST_P(AbsoluteTable, IsPaintedAndHitAtItsBoxOnce) {
  const TAbsoluteCase& c = GetParam();
  String html = u"<div id=c style=\"position:relative;width:300px;height:200px;";
  html += c.Container;
  html += u"\">";
  if (*c.Between) html += String(u"<div style=\"") + c.Between + u"\">";
  html += u"<div id=a style=\"position:absolute;left:20px;top:10px;width:10px;height:10px;background:#ff0000\">"
          u"</div>";
  if (*c.Between) html += u"</div>";
  html += u"</div>";
  TPaintedDocument d(html, kBase);
  TElement* a = d.Get(u"a");
  const TRectF box = a->GetBoundingClientRect();
  const auto fills = Calls(d.Paint(), "FillRectangle brush(#ffff0000)");
  ASSERT_EQ(fills.size(), 1u);
  std::string want = "FillRectangle brush(#ffff0000) " + std::to_string(static_cast<int>(box.Left)) + " " +
                     std::to_string(static_cast<int>(box.Top)) + " 10 10";
  EXPECT_EQ(fills[0], want);
  std::vector<TElement*> list;
  d.Doc->CollectElementsAtPoint(box.Left + 5, box.Top + 5, 0, false, list, THtDrawInfo{});
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), a);
}

const TAbsoluteCase kAbsoluteCases[] = {
    {"Plain", u"", u""},
    {"Margin", u"margin:30px 0 0 50px", u""},
    {"Offset", u"left:40px;top:25px", u""},
    {"BorderAndPadding", u"margin-left:12px;border:3px solid;padding:7px", u""},
    {"StaticBoxBetween", u"margin:30px 0 0 50px", u"margin:8px 0 0 16px;padding:4px"},
};
INSTANTIATE_TEST_SUITE_P(PaintAbsolute, AbsoluteTable, ::testing::ValuesIn(kAbsoluteCases),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace ht
