// SVG pictures: markup given as an image is drawn through a nested document into a recording, which keeps what the
// drawing switched (anti-aliasing for crisp shapes).
#include <gtest/gtest.h>

#include "canvas/images.h"
#include "canvas/recording/meta_records.h"
#include "canvas/testing/test_canvas.h"
#include "svg_test_helpers.h"

namespace ht {
namespace {

// Plays the recording into a fresh test canvas and returns that canvas's log as UTF-8 lines. The
// scene reaches 10000 units each way, far beyond the 14 x 14 picture.
std::vector<std::string> Replayed(THtMetaList& List) {
  std::unique_ptr<THtCanvas> canvas = THtTestCanvas::ClassRef()->CreateCanvas();
  auto& test = static_cast<THtTestCanvas&>(*canvas);
  test.Scene.Init(TRect{-10000, -10000, 10000, 10000}, nullptr);
  // Drops whatever was logged while the canvas was set up, so the lines returned come from Play
  // alone.
  test.Log().Clear();
  List.Play(canvas.get(), 1);
  std::vector<std::string> out;
  for (const String& l : test.Log().Lines()) out.push_back(Utf16ToUtf8(l));
  return out;
}

TEST(SvgPicture, ACrispIconKeepsItsSmoothingSwitchesInTheRecording) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  THtImage* image = doc->GetImage(
      u"data:image/svg+xml;utf8,<svg shape-rendering='crispEdges' width='14' height='14'><path stroke='windowtext' "
      u"d='M0,3 h14 M0,6 h8'/></svg>",
      nullptr, false);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width, 14);
  EXPECT_EQ(image->Height, 14);
  auto* list = dynamic_cast<THtMetaList*>(image->Meta);
  ASSERT_NE(list, nullptr);
  const std::vector<std::string> lines = Replayed(*list);
  std::vector<std::string> drawing;
  for (const std::string& l : lines)
    if (testing::StartsWith(l, "SetSmoothingMode") || testing::StartsWith(l, "DrawPath")) drawing.push_back(l);
  // Three lines in this order: smoothing off, the stroke, smoothing on again. Without the last
  // switch, whatever is drawn after the picture on the same canvas would stay unsmoothed. The full
  // log is printed on failure because the filter hides the other calls.
  ASSERT_EQ(drawing.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(drawing[0], "SetSmoothingMode 0");
  EXPECT_TRUE(testing::StartsWith(drawing[1], "DrawPath pen(#ff000000,1)"));
  EXPECT_EQ(drawing[2], "SetSmoothingMode 1");
}

}  // namespace
}  // namespace ht
