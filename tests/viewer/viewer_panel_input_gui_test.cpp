// The viewer panel taking the pointer, the wheel and the keys on a real display: the order of the click events,
// clicks that are not raised, the wheel's smooth scroll and zoom (turns that queued up count with their signs), the
// key table and the "title" tooltip. Animations run on hand-given ticks and the posted steps are drained.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/animation_thread.h"
#include "document/document.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/system_info.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

// Drives a viewer panel through its own input entry points and checks the scroll offset, zoom,
// selection, tooltip or events that result. A subclass opens the protected handlers and counts
// wheel deliveries, while the fixture builds a painted panel, sends press and release pairs and
// records click events as text. Smooth scrolling and zooming finish only when the fixture's ticks
// are run, so those tests act first, settle next and compare last. Queued wheel turns need one
// step more: the message loop has to run before there is any animation to settle.
class TInputPanel : public THtPanel {
 public:
  using THtPanel::THtPanel;
  using THtPanel::HintShow;
  using THtPanel::KeyDown;
  using THtPanel::MouseDown;
  using THtPanel::MouseMove;
  using THtPanel::MouseUp;
  Integer WheelCalls = 0, LastWheelDelta = 0;

  // Counts deliveries and passes them on unchanged, so a test can tell one merged turn from
  // several while the real scrolling still happens.
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) override {
    ++WheelCalls;
    LastWheelDelta = WheelDelta;
    return THtPanel::DoMouseWheel(Shift, WheelDelta, MousePos);
  }
};

class ViewerPanelInput : public TPanelFormTest {
 protected:
  ViewerPanelInput() : TPanelFormTest(640, 480, true) {}
  // A 300 x 200 panel on the test canvas at zoom 100.
  TInputPanel* Panel(const String& Html) {
    // The form is the owner, yet several tests delete the panel themselves to start each case with
    // a fresh one.
    auto* p = new TInputPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 300, 200);
    // The DPI and the text are set before the parent, because parenting is what creates the
    // document; fixing 96 DPI keeps the expected pixel values independent of the display.
    p->CurrentDPI = 96;
    p->HTML().SetText(Html);
    p->SetParent(FForm.get());
    p->SetScale(100);
    p->LastPaintTime = 0;
    DrainMainThreadQueue();
    // Hit testing works on what was painted, as on the screen.
    p->PaintTo(nullptr, TRect{});
    return p;
  }
  // Runs the animation to its end in ticks of 50 ms.
  static void Settle(THtPanel* P) {
    // Twenty ticks of 50 ms give an animation one second to finish. The queue is drained inside
    // the loop so that the work posted by one tick is done before the next.
    for (int i = 0; i < 20; ++i) {
      P->LastPaintTime = 0;
      P->AnimationStep(50);
      DrainMainThreadQueue();
    }
  }
  // Falls back to the tag name, so that an element without an id still leaves a readable log
  // entry.
  static std::string Id(TElement* E) {
    const String id = E->GetAttribute(u"id");
    return Utf16ToUtf8(id.empty() ? E->Tag() : id);
  }
  static void Click(TInputPanel* P, TMouseButton Button, Integer X, Integer Y) {
    const TShiftStateItem b = Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle;
    P->MouseDown(Button, TShiftState{b}, X, Y);
    // The release carries an empty shift state, since the button is no longer down at that point.
    P->MouseUp(Button, TShiftState{}, X, Y);
  }
  void Log(TInputPanel* P) {
    P->OnUrlClick = [this](TElement* E) { FLog.push_back("url " + Id(E)); };
    P->OnElementClick = [this](TElement* E) { FLog.push_back("click " + Id(E)); };
    P->OnElementClickEx = [this](TElement* E, TMouseButton B, TShiftState) {
      // Only the right button gets its own word; a left or middle click is logged as "clickex".
      FLog.push_back((B == mbRight ? "right " : "clickex ") + Id(E));
    };
  }
  static String Tall(const String& Top) {
    return u"<body style='margin:0'>" + Top + u"<div style='height:2000px'>tail</div></body>";
  }

  std::vector<std::string> FLog;
};

// Walks the elements in document order and returns the first match, or null when none has the id,
// so callers must check the result.
TElement* ById(THtDocument* D, const String& Id) {
  for (TElement* E = D->NextElement(); E; E = E->NextElement())
    if (E->GetAttribute(u"id") == Id) return E;
  return nullptr;
}

// The link is a 60 pixel high block. Followed by the 2000 pixel tail, it makes a document 2060
// pixels high, on which the click positions and the bottom offset below depend.
const String kLink = u"<div id=box><a id=link href='x' style='display:block;height:60px'>link</a></div>";

TEST_F(ViewerPanelInput, ClickOrderIsLinkThenElementClickThenClickExPerReportedElement) {
  TInputPanel* p = Panel(Tall(kLink));
  Log(p);
  Click(p, mbLeft, 20, 20);
  ASSERT_GE(FLog.size(), 3u);
  EXPECT_EQ(FLog[0], "url link");
  EXPECT_EQ(FLog[1], "click link");
  EXPECT_EQ(FLog[2], "clickex link");
  // Any further reported element gets its two click events, in that order, and no link event.
  ASSERT_EQ(FLog.size() % 2, 1u);
  // After the single link entry the rest come in pairs, so the odd size checked above keeps i + 1
  // within the log. Cutting the six characters of "click " leaves the id that the second entry of
  // the pair must repeat.
  for (size_t i = 3; i < FLog.size(); i += 2) {
    EXPECT_EQ(FLog[i].rfind("click ", 0), 0u) << FLog[i];
    EXPECT_EQ(FLog[i + 1], "clickex " + FLog[i].substr(6));
  }
}

TEST_F(ViewerPanelInput, ARightClickRaisesOnlyOnElementClickEx) {
  TInputPanel* p = Panel(Tall(kLink));
  Log(p);
  Click(p, mbRight, 20, 20);
  ASSERT_FALSE(FLog.empty());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  for (const std::string& entry : FLog) EXPECT_EQ(entry.rfind("right ", 0), 0u) << entry;
  EXPECT_EQ(FLog[0], "right link");
}

TEST_F(ViewerPanelInput, NoClickAfterATouchScroll) {
  TInputPanel* p = Panel(Tall(kLink));
  Log(p);
  p->MouseDown(mbLeft, TShiftState{ssLeft}, 20, 50);
  p->MouseMove(TShiftState{ssLeft}, 20, 30);
  // The content follows the finger: dragging up from 50 to 30 moves the view down by 20.
  EXPECT_EQ(p->OffsetY, 20);
  p->MouseUp(mbLeft, TShiftState{}, 20, 30);
  EXPECT_TRUE(FLog.empty());
  // The next press starts clean: a click without a move is raised again.
  Click(p, mbLeft, 20, 5);
  EXPECT_FALSE(FLog.empty());
}

TEST_F(ViewerPanelInput, AFragmentLinkBringsTheFirstElementWithThatIdTenPixelsBelowTheTop) {
  TInputPanel* p = Panel(u"<body style='margin:0'><a href='#t' style='display:block;height:20px'>go</a>"
                         u"<div style='height:500px'></div><div id=t>first</div><div id=t>second</div>"
                         u"<div style='height:2000px'></div></body>");
  Click(p, mbLeft, 5, 5);
  Settle(p);
  // The target starts at 20 + 500 = 520, and ten pixels are left above it, giving 510. The second
  // element with the same id is ignored.
  EXPECT_EQ(p->OffsetY, 510);
  // A link to an id that nothing has leaves the view where it is.
  TInputPanel* q = Panel(u"<body style='margin:0'><a href='#none' style='display:block;height:20px'>go</a>"
                         u"<div style='height:2000px'></div></body>");
  Click(q, mbLeft, 5, 5);
  Settle(q);
  EXPECT_EQ(q->OffsetY, 0);
}

// The turns are added up before they are delivered: three down and one up give -360 + 120 = -240,
// a scroll of 240 pixels. Two turns up at the top of the document have nowhere to go and leave the
// offset at 0.
TEST_F(ViewerPanelInput, FourQueuedNotchesMakeOne480PixelAnimation) {
  struct {
    std::vector<Integer> Turns;
    Integer Offset;
  } cases[] = {
      {{-120, -120, -120, -120}, 480},
      // A turn back takes a notch away instead of scrolling the whole burst backwards.
      {{-120, -120, -120, 120}, 240},
      {{120, 120}, 0},
  };
  for (const auto& c : cases) {
    TInputPanel* p = Panel(Tall(kLink));
    for (Integer turn : c.Turns) p->QueueMouseWheel(TShiftState{}, turn, p->ClientToScreen(TPoint{10, 10}));
    // Queueing alone delivers nothing; the single call comes once messages are processed.
    EXPECT_EQ(p->WheelCalls, 0);
    HtProcessMessages();
    EXPECT_EQ(p->WheelCalls, 1);
    Settle(p);
    EXPECT_EQ(p->OffsetY, c.Offset);
    delete p;
  }
}

TEST_F(ViewerPanelInput, APanelFreedBeforeItsQueuedWheelGetsNone) {
  TInputPanel* p = Panel(Tall(kLink));
  p->QueueMouseWheel(TShiftState{}, -120, TPoint{10, 10});
  delete p;
  HtProcessMessages();  // the idle delivery went with the panel
}

TEST_F(ViewerPanelInput, CtrlWheelZoomsByATenthOfTheDeltaPlusOne) {
  struct {
    // The step grows with the current zoom: 120 at 100 percent adds 12 + 1 = 13, while 240 at 200
    // percent adds 24 percent of 200, which is 48, plus one, giving 249. A negative delta mirrors
    // this, down to 87, and the wheel does not go below 20.
    Integer From, Delta, To;
  } cases[] = {{100, 120, 113}, {100, -120, 87}, {20, -120, 20}, {200, 240, 249}};
  for (const auto& c : cases) {
    TInputPanel* p = Panel(Tall(kLink));
    p->SetScale(c.From);
    EXPECT_TRUE(p->DoMouseWheel(TShiftState{ssCtrl}, c.Delta, p->ClientToScreen(TPoint{10, 10})));
    Settle(p);
    EXPECT_EQ(p->Scale(), c.To) << c.From << " " << c.Delta;
    delete p;
  }
}

TEST_F(ViewerPanelInput, AWheelNotchScrollsSmoothlyBy120Pixels) {
  TInputPanel* p = Panel(Tall(kLink));
  EXPECT_TRUE(p->DoMouseWheel(TShiftState{}, -120, p->ClientToScreen(TPoint{10, 10})));
  // The call only starts the animation; the offset is reached by the ticks that follow.
  EXPECT_TRUE(p->InSmoothScroll());
  Settle(p);
  EXPECT_EQ(p->OffsetY, 120);
}

TEST_F(ViewerPanelInput, TheKeyTableMovesAndZooms) {
  TInputPanel* p = Panel(Tall(kLink));
  // The largest offset is the document height less the visible height, 2060 - 200 = 1860 when no
  // horizontal bar takes room.
  const Integer bottom = p->Doc() ? 2060 - p->ClientHeight() : 0;
  struct {
    Word Key;
    TShiftState Shift;
    Integer StartScale, Offset, Scale;
  } cases[] = {
      {VK_NEXT, {}, 100, 200, 100},
      {VK_DOWN, {}, 100, 16, 100},
      {VK_END, {ssCtrl}, 100, bottom, 100},
      {VK_ADD, {ssCtrl}, 100, 0, 110},
      {VK_SUBTRACT, {ssCtrl}, 15, 0, 10},
      {VK_SUBTRACT, {ssCtrl}, 10, 0, 10},
      {'0', {ssCtrl}, 150, 0, 100},
  };
  for (const auto& c : cases) {
    p->SetScale(c.StartScale);
    // Returns to the top, so that each offset is measured from 0 and not from where the previous
    // key left the view.
    p->ScrollY(-p->OffsetY);
    Word key = c.Key;
    p->KeyDown(key, c.Shift);
    Settle(p);
    EXPECT_EQ(p->Scale(), c.Scale) << c.Key;
    // Rows that end at another zoom check the zoom only. The keys stop at 10 percent, so 15 less a
    // step of ten gives 10 and not 5.
    if (c.Scale == 100) EXPECT_EQ(p->OffsetY, c.Offset) << c.Key;
  }
}

TEST_F(ViewerPanelInput, ATitleShowsAsTooltipButNotWhileTheLeftButtonIsHeld) {
  TInputPanel* p = Panel(u"<body><span id=t title='the title'>x</span><span id=e title=''>y</span></body>");
  p->SetShowHint(true);
  TElement* titled = ById(p->Doc(), u"t");
  TElement* untitled = ById(p->Doc(), u"e");
  ASSERT_TRUE(titled && untitled);
  String hint;
  p->DoElementEnter(untitled);
  // An empty title counts as no tooltip.
  EXPECT_FALSE(p->HintShow(hint));
  p->DoElementEnter(titled);
  ASSERT_TRUE(p->HintShow(hint));
  EXPECT_EQ(hint, u"the title");
  p->DoElementExit(titled);
  EXPECT_FALSE(p->HintShow(hint));

  // Neither call below takes a button state, so the button has to be really held down on the
  // display.
  ASSERT_EQ(std::system("xdotool mousemove 600 600 mousedown 1"), 0);
  HtProcessMessages();
  p->DoElementEnter(titled);
  // The answer is kept and checked only after the release, so a failed expectation cannot leave
  // the button pressed for later tests.
  const bool shown = p->HintShow(hint);
  ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
  HtProcessMessages();
  EXPECT_FALSE(shown);
}

TEST_F(ViewerPanelInput, TwoQuickClicksSelectTheWordAndAThirdTheParagraph) {
  TInputPanel* p = Panel(u"<body style='margin:0'><p style='margin:0'>alpha beta gamma delta</p>"
                         u"<p style='margin:0'>next</p></body>");
  p->SetEnableSelection(true);
  // With touch scrolling on, a drag would pan the view instead of selecting.
  p->TouchScroll = false;
  TDocSelection& sel = *p->Doc()->Selection;
  // The desktop marks the second press of a pair as a double click and the third as single again.
  p->MouseDown(mbLeft, TShiftState{ssLeft}, 3, 5);
  p->MouseUp(mbLeft, TShiftState{}, 3, 5);
  p->MouseDown(mbLeft, TShiftState{ssLeft, ssDouble}, 3, 5);
  p->MouseUp(mbLeft, TShiftState{}, 3, 5);
  // Measured before the third press, which replaces the word selection with the paragraph; both
  // start at position 1.
  const Integer word = sel.RealEndPos() - sel.RealStartPos();
  p->MouseDown(mbLeft, TShiftState{ssLeft}, 3, 5);
  p->MouseUp(mbLeft, TShiftState{}, 3, 5);
  const Integer para = sel.RealEndPos() - sel.RealStartPos();
  EXPECT_EQ(sel.RealStartPos(), 1);
  EXPECT_EQ(word, 5);   // "alpha"
  EXPECT_EQ(para, 22);  // the whole first paragraph, not the next
}

TEST_F(ViewerPanelInput, SelectingPastAnEdgeScrollsTenPixelsAMove) {
  TInputPanel* p = Panel(Tall(kLink));
  p->SetEnableSelection(true);
  p->TouchScroll = false;
  p->MouseDown(mbLeft, TShiftState{ssLeft}, 20, 100);
  p->MouseMove(TShiftState{ssLeft}, 20, 250);
  p->MouseMove(TShiftState{ssLeft}, 20, 260);
  // Each move below the 200 pixel high panel adds ten, whether it is 50 or 60 pixels past the
  // edge; the move to -1 then takes ten back.
  EXPECT_EQ(p->OffsetY, 20);
  p->MouseMove(TShiftState{ssLeft}, 20, -1);
  EXPECT_EQ(p->OffsetY, 10);
  p->MouseMove(TShiftState{ssLeft}, 20, 100);
  EXPECT_EQ(p->OffsetY, 10);
  p->MouseUp(mbLeft, TShiftState{}, 20, 100);
  // Without the button a move past the edge is only hovering.
  p->MouseMove(TShiftState{}, 20, 250);
  EXPECT_EQ(p->OffsetY, 10);
}

TEST_F(ViewerPanelInput, APinchNearTheNaturalSizeSnapsToIt) {
  using P = THtPanel::TZoomGesturePhase;
  // The zoom is the starting scale times end distance over start distance: 200 * 50 / 100 = 100.
  // Results of 97 and 104 snap to 100 but 95 stays, 5 is raised to the minimum of 20, and a start
  // distance of 0 counts as 1, so 3 gives 300.
  struct {
    Integer StartScale, StartDistance, EndDistance, Scale;
  } cases[] = {{100, 100, 97, 100}, {100, 100, 104, 100}, {100, 100, 95, 95},  {100, 100, 150, 150},
               {200, 100, 50, 100},  {100, 100, 5, 20},    {100, 0, 3, 300}};
  for (const auto& c : cases) {
    TInputPanel* p = Panel(Tall(kLink));
    p->SetScale(c.StartScale);
    p->ZoomGesture(P::Begin, c.StartDistance);
    EXPECT_TRUE(p->fInZoom);
    // An intermediate step must not add up with the last one: 100 to 150 passes through 125 and
    // still ends at 150, because each distance is compared with the starting one.
    p->ZoomGesture(P::Change, (c.StartDistance + c.EndDistance) / 2);
    p->ZoomGesture(P::End, c.EndDistance);
    EXPECT_FALSE(p->fInZoom);
    EXPECT_EQ(p->Scale(), c.Scale) << c.StartDistance << " -> " << c.EndDistance;
    delete p;
  }
}

}  // namespace
}  // namespace ht
