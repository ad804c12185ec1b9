// An inline frame on the GDI+ canvas: its nested document must show inside the frame's box in the picture the
// document paints, scrolled or not. The test canvas draws nothing, so this needs the real back-end (and, with it,
// the document layer, which the GUI test program of the back-ends links).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "gp_canvas_fixture.h"

namespace ht {
namespace {

using testing_gp::Straight;

struct TDocumentLayer {
  TDocumentLayer() { ElementsStartup(); }
  ~TDocumentLayer() { ElementsShutdown(); }
};

TEST(FramePaintGP, AFramesDocumentShowsInsideTheFrameScrolledOrNot) {
  TDocumentLayer layer;
  for (const Integer scroll : {0, 100}) {
    auto doc = Construct<THtDocument>(THtCanvasGP::ClassRef());
    doc->CurrentFile = u"/pages/top.html";
    // The frame's page is all blue; the page around it white.
    doc->OnGetUrl = [](THtDocument*, const String&, TElement*) {
      return String(u"<body style='margin:0;background:#0000ff'>&nbsp;</body>");
    };
    doc->SetInnerHTML(u"<body style='margin:0;background:#ffffff'><div style='height:150px'></div>"
                      u"<iframe src='blue.html' style='display:block;border:0;width:100px;height:50px'></iframe>"
                      u"<div style='height:2000px'></div></body>");
    doc->CalcSize(400, 300);
    auto target = Construct<THtBitmapGP>(400, 300, true);
    const TRect view{0, 0, 400, 300};
    doc->Draw(target.get(), view, view, 0, -static_cast<Single>(scroll), 0);
    const auto pixel = [&](Integer x, Integer y) { return Straight(target->Surface().Pixel(x, y)); };
    // The frame covers (0, 150) - (100, 200) of the page, so (0, 150 - scroll) of the picture.
    const Integer top = 150 - scroll;
    const testing_gp::TRGBA8 inside = pixel(50, top + 25);
    EXPECT_EQ(inside.B, 255) << "scroll " << scroll;
    EXPECT_EQ(inside.R, 0) << "scroll " << scroll;
    const testing_gp::TRGBA8 outside = pixel(200, top + 25);
    EXPECT_EQ(outside.R, 255) << "scroll " << scroll;
    // Nothing of the frame below its box.
    const testing_gp::TRGBA8 below = pixel(50, top + 60);
    EXPECT_EQ(below.R, 255) << "scroll " << scroll;
  }
}

}  // namespace
}  // namespace ht
