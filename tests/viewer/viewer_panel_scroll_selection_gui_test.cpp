// The viewer panel bringing the selection into view and to the view's middle, on the test canvas (a 20 px font
// is 10 px per character and 24 px per line there). A paragraph 100 px wide at (600, 1000) holds two lines:
// "aaaa bbbb " and "cccc dd"; the content is 2000 x 2048 px, so both bars show.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "document/animation_thread.h"
#include "document/document.h"
#include "layout/text_element.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class ViewerPanelScrollSelection : public TPanelFormTest {
 protected:
  ViewerPanelScrollSelection() : TPanelFormTest(640, 480, true) {}
  THtPanel* Panel(Integer Scale) {
    auto* p = new THtPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 300, 200);
    p->VerticalScrollBar = hsbAuto;
    p->HorizontalScrollBar = hsbAuto;
    p->CurrentDPI = 96;
    p->HTML().SetText(
        u"<body style='margin:0;font:20px Arial'><div style='width:2000px;height:1000px'></div>"
        u"<p id=p style='margin:0 0 0 600px;width:100px'>aaaa bbbb cccc dd</p><div style='height:1000px'></div>"
        u"</body>");
    p->SetParent(FForm.get());
    p->SetScale(Scale);
    p->LastPaintTime = 0;
    DrainMainThreadQueue();
    p->PaintTo(nullptr, TRect{});
    return p;
  }
  static TTextElement* Text(THtPanel* P) {
    TElement* para = P->Doc()->GetElementbyId(u"p");
    return para ? dynamic_cast<TTextElement*>(para->NextElement()) : nullptr;
  }
  // Selects characters From .. To of the paragraph's text (To before From: an inverted selection).
  static void Select(THtPanel* P, Integer From, Integer To) {
    TTextElement* t = Text(P);
    ASSERT_NE(t, nullptr);
    TDocSelection& sel = *P->Doc()->Selection;
    sel.SetStartElement(t);
    sel.StartPos = From;
    sel.SetEndElement(t);
    sel.EndPos = To;
  }
  static void MoveTo(THtPanel* P, Integer X, Integer Y) {
    P->Scroll(static_cast<Single>(X - P->OffsetX), static_cast<Single>(Y - P->OffsetY), true);
    P->PaintTo(nullptr, TRect{});
  }
  static void Settle(THtPanel* P) {
    for (int i = 0; i < 40 && (P->InSmoothScroll() || P->InSmoothZoom()); ++i) {
      P->LastPaintTime = 0;
      P->AnimationStep(10);
      DrainMainThreadQueue();
    }
  }
};

TEST_F(ViewerPanelScrollSelection, TheLayoutIsTheOneTheCasesAssume) {
  THtPanel* p = Panel(100);
  TTextElement* t = Text(p);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->CharPoint(6, false).X, 650);
  EXPECT_EQ(t->CharPoint(6, false).Y, 1000);
  EXPECT_EQ(t->CharPoint(13, true).X, 620);
  EXPECT_EQ(t->CharPoint(13, true).Y, 1024);
  EXPECT_EQ(p->GetContentHeight(), 2048);
  EXPECT_TRUE(p->VBarVisible);
  EXPECT_TRUE(p->HBarVisible);
}

TEST_F(ViewerPanelScrollSelection, TheSelectionComesToTheNearerEdges) {
  // Offsets in device pixels; cw and ch stand for the client size, subtracted where the far edge is reached.
  struct TCase {
    const char* Name;
    Integer Scale, From, To, StartX, StartY;
    Integer X, XLessClient, Y, YLessClient;  // expected: X - (XLessClient ? cw : 0), likewise Y
  } cases[] = {
      // "bbbb" below and right of the view: its bottom (line top + 24) and right reach the far edges.
      {"word from the origin", 100, 6, 10, 0, 0, 690, 1, 1024, 1},
      {"inverted word", 100, 10, 6, 0, 0, 690, 1, 1024, 1},
      // Above and left of the view: its top-left comes to the top-left corner.
      {"word from below right", 100, 6, 10, 1500, 1600, 650, 0, 1000, 0},
      // Ending on the next line left of where it starts: the right is the paragraph's right (700).
      {"over the wrap", 100, 6, 13, 0, 0, 700, 1, 1048, 1},
      {"already in view", 100, 6, 10, 500, 900, 500, 0, 900, 0},
      {"word at 200 %", 200, 6, 10, 0, 0, 1380, 1, 2048, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THtPanel* p = Panel(c.Scale);
    MoveTo(p, c.StartX, c.StartY);
    ASSERT_EQ(p->OffsetX, c.StartX);
    ASSERT_EQ(p->OffsetY, c.StartY);
    Select(p, c.From, c.To);
    p->ScrollSelectionIntoView();
    EXPECT_EQ(p->OffsetX, c.X - (c.XLessClient ? p->ClientWidth() : 0));
    EXPECT_EQ(p->OffsetY, c.Y - (c.YLessClient ? p->ClientHeight() : 0));
    delete p;
  }
}

TEST_F(ViewerPanelScrollSelection, NothingSelectedMovesNothing) {
  THtPanel* p = Panel(100);
  MoveTo(p, 100, 300);
  p->Doc()->Selection->Clear();
  p->ScrollSelectionIntoView();
  p->ScrollSelectionIntoCenter();
  Settle(p);
  EXPECT_EQ(p->OffsetX, 100);
  EXPECT_EQ(p->OffsetY, 300);
}

TEST_F(ViewerPanelScrollSelection, TheSelectionsLinesComeToTheMiddleOfTheView) {
  // The middle of the lines the selection touches goes to half the panel's height; horizontally to 0.
  struct TCase {
    const char* Name;
    Integer Scale, From, To, Y;
  } cases[] = {
      {"one line", 100, 6, 10, 1012 - 100},
      {"inverted", 100, 10, 6, 1012 - 100},
      {"two lines", 100, 6, 13, 1024 - 100},
      {"two lines at 200 %", 200, 6, 13, 2048 - 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THtPanel* p = Panel(c.Scale);
    MoveTo(p, 400, 0);
    Select(p, c.From, c.To);
    p->ScrollSelectionIntoCenter();
    EXPECT_TRUE(p->InSmoothScroll());
    Settle(p);
    EXPECT_EQ(p->OffsetX, 0);
    EXPECT_EQ(p->OffsetY, c.Y);
    delete p;
  }
}

// A smooth scroll on both axes: whichever axis reaches its goal first, the other one still reaches its own, and a
// goal kept from an earlier scroll does not hold an axis back.
TEST_F(ViewerPanelScrollSelection, BothAxesOfASmoothScrollReachTheirGoals) {
  struct TCase {
    const char* Name;
    Integer FromX, FromY, ToX, ToY;
  } cases[] = {
      {"the vertical axis ends first", 0, 0, 600, 10},
      {"the horizontal axis ends first", 0, 0, 10, 1200},
      {"to the origin's column", 400, 0, 0, 900},
      {"back to the origin", 300, 300, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THtPanel* p = Panel(100);
    MoveTo(p, c.FromX, c.FromY);
    p->SetTargetPosition(c.ToX, c.ToY);
    Settle(p);
    EXPECT_FALSE(p->InSmoothScroll());
    EXPECT_FALSE(p->SubscribedtoAnimation());
    EXPECT_EQ(p->OffsetX, c.ToX);
    EXPECT_EQ(p->OffsetY, c.ToY);
    delete p;
  }
}

TEST_F(ViewerPanelScrollSelection, AScrollRetargetedToWhereTheViewIsEnds) {
  THtPanel* p = Panel(100);
  p->SetTargetPosition(0, 500);
  p->LastPaintTime = 0;
  p->AnimationStep(50);
  DrainMainThreadQueue();
  ASSERT_TRUE(p->InSmoothScroll());
  p->SetTargetPosition(p->OffsetX, p->OffsetY);
  const Integer y = p->OffsetY;
  Settle(p);
  EXPECT_FALSE(p->InSmoothScroll());
  EXPECT_FALSE(p->SubscribedtoAnimation());
  EXPECT_EQ(p->OffsetY, y);
}

}  // namespace
}  // namespace ht
