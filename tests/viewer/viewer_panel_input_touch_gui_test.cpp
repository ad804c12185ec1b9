// The viewer panel on a touch screen: a one-finger pan arrives as the pan gesture's steps and, in between, as the
// pointer events GTK makes of the same touch (a press that says it came from touch, moves, a release). The panel
// here is set up as on a ready touch screen (the document knows about touch; dragging does not scroll by itself).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/animation_thread.h"
#include "document/document.h"
#include "layout/text_element.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class TTouchPanel : public THtPanel {
 public:
  explicit TTouchPanel(TComponent* AOwner) : THtPanel(AOwner) {
    FTouchEnabled = true;
    TouchScroll = false;
  }
  using THtPanel::MouseDown;
  using THtPanel::MouseMove;
  using THtPanel::MouseUp;
};

class ViewerPanelTouch : public TPanelFormTest {
 protected:
  ViewerPanelTouch() : TPanelFormTest(640, 480, true) {}
  // A 300 x 200 panel on the test canvas (20 px text: 10 px per character, 24 px per line) with a link at the top,
  // a line of text at 100 px and a tall tail.
  TTouchPanel* Panel() {
    auto* p = new TTouchPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 300, 200);
    p->CurrentDPI = 96;
    p->HTML().SetText(
        u"<body style='margin:0;font:20px Arial'><a id=link href='x' style='display:block;height:60px'>link</a>"
        u"<div style='height:40px'></div><p id=p style='margin:0'>aaaa bbbb cccc dddd</p>"
        u"<div style='height:2000px'>tail</div></body>");
    p->SetParent(FForm.get());
    p->SetEnableSelection(true);
    p->SetScale(100);
    p->LastPaintTime = 0;
    DrainMainThreadQueue();
    p->PaintTo(nullptr, TRect{});
    p->OnElementClick = [this](TElement* E) { FClicks.push_back(Utf16ToUtf8(E->Tag())); };
    return p;
  }
  static TTextElement* Text(THtPanel* P) {
    TElement* para = P->Doc()->GetElementbyId(u"p");
    return para ? dynamic_cast<TTextElement*>(para->NextElement()) : nullptr;
  }
  // One finger from (X0, Y0) through the points to the last one, as GTK reports it: the gesture's step first,
  // then the pointer event made of the same touch.
  static void Pan(TTouchPanel* P, std::vector<TPoint> Points) {
    using Ph = THtPanel::TPanGesturePhase;
    const TPoint first = Points.front();
    P->PanGesture(Ph::Begin, first.X, first.Y);
    P->MouseDown(mbLeft, TShiftState{ssLeft, ssTouch}, first.X, first.Y);
    for (size_t i = 1; i < Points.size(); ++i) {
      P->PanGesture(Ph::Change, Points[i].X, Points[i].Y);
      P->MouseMove(TShiftState{ssLeft}, Points[i].X, Points[i].Y);
      P->PaintTo(nullptr, TRect{});
    }
    const TPoint last = Points.back();
    P->PanGesture(Ph::End, last.X, last.Y);
    P->MouseUp(mbLeft, TShiftState{}, last.X, last.Y);
  }
  std::vector<std::string> FClicks;
};

TEST_F(ViewerPanelTouch, WithNothingSelectedTheFingerMovesTheViewAndClicksNothing) {
  TTouchPanel* p = Panel();
  Pan(p, {{20, 50}, {22, 40}, {25, 20}});
  EXPECT_EQ(p->OffsetY, 30);
  EXPECT_EQ(p->OffsetX, 0);
  EXPECT_FALSE(p->TouchSelectionMode);
  EXPECT_TRUE(FClicks.empty());
  EXPECT_TRUE(p->Doc()->Selection->Empty());
  // A tap (no move) still clicks.
  Pan(p, {{20, 10}});
  EXPECT_FALSE(FClicks.empty());
}

TEST_F(ViewerPanelTouch, APanThePanelDoesNotTakeIsReportedSo) {
  TTouchPanel* p = Panel();
  using Ph = THtPanel::TPanGesturePhase;
  EXPECT_FALSE(p->PanGesture(Ph::Begin, 20, 50));
  EXPECT_FALSE(p->PanGesture(Ph::Change, 20, 40));
  EXPECT_FALSE(p->PanGesture(Ph::End, 20, 40));
  EXPECT_EQ(p->OffsetY, 10);
}

TEST_F(ViewerPanelTouch, APanFromTheSelectionsMarkerMovesThatEndNotTheView) {
  TTouchPanel* p = Panel();
  TTextElement* t = Text(p);
  ASSERT_NE(t, nullptr);
  // "bbbb" selected, its markers at its two ends on the line's top (document pixels).
  TDocSelection& sel = *p->Doc()->Selection;
  sel.SetStartElement(t);
  sel.StartPos = 6;
  sel.SetEndElement(t);
  sel.EndPos = 10;
  sel.LeftPoint = TPointF{50, 100};
  sel.RightPoint = TPointF{90, 100};
  using Ph = THtPanel::TPanGesturePhase;
  // The finger's point is taken 3 px above the touch: (90, 103) is on the right marker.
  EXPECT_TRUE(p->PanGesture(Ph::Begin, 90, 103));
  EXPECT_TRUE(p->TouchSelectionMode);
  p->MouseDown(mbLeft, TShiftState{ssLeft, ssTouch}, 90, 103);
  EXPECT_TRUE(p->PanGesture(Ph::Change, 145, 113));
  p->MouseMove(TShiftState{ssLeft}, 145, 113);
  EXPECT_EQ(p->OffsetY, 0);
  EXPECT_EQ(sel.RealStartPos(), 6);
  EXPECT_EQ(sel.RealEndPos(), 15);
  EXPECT_TRUE(p->PanGesture(Ph::End, 145, 113));
  EXPECT_FALSE(p->TouchSelectionMode);
  p->MouseUp(mbLeft, TShiftState{}, 145, 113);
  EXPECT_EQ(p->OffsetY, 0);
  EXPECT_TRUE(FClicks.empty());
}

TEST_F(ViewerPanelTouch, APanBesideTheSelectionMovesTheViewAndKeepsTheSelection) {
  TTouchPanel* p = Panel();
  TTextElement* t = Text(p);
  ASSERT_NE(t, nullptr);
  TDocSelection& sel = *p->Doc()->Selection;
  sel.SetStartElement(t);
  sel.StartPos = 6;
  sel.SetEndElement(t);
  sel.EndPos = 10;
  sel.LeftPoint = TPointF{50, 100};
  sel.RightPoint = TPointF{90, 100};
  Pan(p, {{250, 180}, {250, 150}, {250, 100}});
  EXPECT_FALSE(p->TouchSelectionMode);
  EXPECT_EQ(p->OffsetY, 80);
  EXPECT_EQ(sel.RealStartPos(), 6);
  EXPECT_EQ(sel.RealEndPos(), 10);
  EXPECT_TRUE(FClicks.empty());
}

TEST_F(ViewerPanelTouch, APanCarriesAnElementBeingDraggedAndNotTheView) {
  TTouchPanel* p = Panel();
  p->HTML().SetText(
      u"<body style='margin:0;font:20px Arial'><p id=p style='margin:0'>aaaa bbbb</p>"
      u"<div id=drag draggable=true style='width:50px;height:50px;background:red'></div>"
      u"<div style='height:2000px'></div></body>");
  DrainMainThreadQueue();
  p->PaintTo(nullptr, TRect{});
  TTextElement* t = Text(p);
  ASSERT_NE(t, nullptr);
  // Something is selected elsewhere, so the pan looks at what the document does.
  TDocSelection& sel = *p->Doc()->Selection;
  sel.SetStartElement(t);
  sel.StartPos = 1;
  sel.SetEndElement(t);
  sel.EndPos = 5;
  TElement* drag = p->Doc()->GetElementbyId(u"drag");
  ASSERT_NE(drag, nullptr);
  using Ph = THtPanel::TPanGesturePhase;
  EXPECT_FALSE(p->PanGesture(Ph::Begin, 20, 53));
  p->MouseDown(mbLeft, TShiftState{ssLeft, ssTouch}, 20, 53);
  ASSERT_EQ(p->Doc()->DragElement, drag);
  // The finger's move carries the element (40 px right of the press); the drag stays in hand.
  EXPECT_TRUE(p->PanGesture(Ph::Change, 60, 93));
  EXPECT_EQ(p->Doc()->DragElement, drag);
  EXPECT_TRUE(drag->Flags.Contains(efDragMoved));
  EXPECT_EQ(p->Doc()->DragX, 40);
  EXPECT_EQ(p->OffsetY, 0);
}

}  // namespace
}  // namespace ht
