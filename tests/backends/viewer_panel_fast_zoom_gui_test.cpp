// A viewer panel on the GDI+ canvas zooming out while paints are slow: the canvas stretches the old image, and the
// document draws only the strips that the shrunk image no longer covers. The test canvas cannot stretch, so these
// cases need the real back-end (and a window, for the panel).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "backends/gp_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class ViewerPanelFastZoom : public TPanelFormTest {
 protected:
  ViewerPanelFastZoom() : TPanelFormTest(640, 480, true) {}
  // This program starts only the back-ends; the panel needs the document layer as well.
  void SetUp() override {
    ElementsStartup();
    TPanelFormTest::SetUp();
  }
  void TearDown() override {
    TPanelFormTest::TearDown();
    ElementsShutdown();
  }
  // A 300 x 200 panel without bars, zoomed about its centre, over a tall coloured page, painted once.
  THtPanel* Panel() {
    auto* p = new THtPanel(FForm.get());
    p->SetCanvasClass(THtCanvasGP::ClassRef());
    p->SetBounds(0, 0, 300, 200);
    p->CurrentDPI = 96;
    p->ScaleFromCenter = true;
    p->HTML().SetText(u"<body style='margin:0;background:#36c'><div style='height:3000px'>x</div></body>");
    p->SetParent(FForm.get());
    p->SetScale(100);
    DrainMainThreadQueue();
    p->PaintTo(nullptr, TRect{});
    // What each drawing pass was asked to draw: the scene's update rectangles (none: everything).
    p->Doc()->BeforeBeginScene = [this](TObject*, THtCanvasScene& Scene) {
      FDraws.push_back(Scene.UpdateRects ? *Scene.UpdateRects : TRectArray{});
    };
    return p;
  }
  // Rectangles as (left, top, right, bottom), in order.
  static std::vector<std::array<Integer, 4>> Sorted(const TRectArray& R) {
    std::vector<std::array<Integer, 4>> v;
    for (const TRect& r : R) v.push_back({r.Left, r.Top, r.Right, r.Bottom});
    std::sort(v.begin(), v.end());
    return v;
  }
  std::vector<TRectArray> FDraws;
};

TEST_F(ViewerPanelFastZoom, ASlowZoomOutDrawsOnlyTheFourStripsAroundTheShrunkImage) {
  THtPanel* p = Panel();
  ASSERT_EQ(p->ClientWidth(), 300);
  ASSERT_EQ(p->ClientHeight(), 200);
  p->LastPaintTime = 40;
  // Half the size about the centre: the old image now covers (75, 50) - (225, 150).
  p->ScalefromPoint(50, TPoint{150, 100}, true);
  EXPECT_EQ(p->Scale(), 50);
  EXPECT_EQ(p->OffsetX, -75);
  EXPECT_EQ(p->OffsetY, -50);
  ASSERT_EQ(FDraws.size(), 1u);
  const std::vector<std::array<Integer, 4>> expected = Sorted(TRectArray{
      TRect{0, 0, 75, 200}, TRect{0, 0, 300, 50}, TRect{0, 150, 300, 200}, TRect{225, 0, 300, 200}});
  EXPECT_EQ(Sorted(FDraws[0]), expected);
  // The stretched picture stands until the zoom's steps end with a full paint.
  EXPECT_TRUE(p->InSmoothZoom());
  EXPECT_TRUE(p->SubscribedtoAnimation());
}

TEST_F(ViewerPanelFastZoom, AFastPaintOrAZoomInOrNoFastRequestDrawsNothingAtOnce) {
  struct TCase {
    const char* Name;
    Int64 PaintTime;
    Integer Scale;
    Boolean Fast;
  } cases[] = {
      {"a fast paint redraws whole", 5, 50, true},
      {"a zoom in is only stretched", 40, 200, true},
      {"no fast request", 40, 50, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FDraws.clear();
    THtPanel* p = Panel();
    p->LastPaintTime = c.PaintTime;
    p->ScalefromPoint(c.Scale, TPoint{150, 100}, c.Fast);
    EXPECT_EQ(p->Scale(), c.Scale);
    EXPECT_TRUE(FDraws.empty());
    delete p;
  }
}

}  // namespace
}  // namespace ht
