// The colour conversion of the form controls, without a display.
#include <gtest/gtest.h>

#include "platform/ui/controls/form_controls.h"

namespace ht {
namespace {

TEST(FormControlColors, RedAndBlueSwapBetweenTheElementAndTheDesktop) {
  struct Case {
    Cardinal ARGB;    // as elements hold colours
    TColor Control;   // as controls keep them
  };
  const Case cases[] = {
      {0xFFFF0000u, 0x0000FF}, {0xFF0000FFu, 0xFF0000}, {0x8012345Cu, 0x5C3412}, {0x00FFFFFFu, 0xFFFFFF},
      {0xFF000000u, 0x000000}, {0xFF00FF00u, 0x00FF00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ARGBToControlColor(c.ARGB), c.Control) << std::hex << c.ARGB;
    // The desktop draws 0x00RRGGBB again: the element's colour without its alpha.
    EXPECT_EQ(ControlColorToRGB(c.Control), c.ARGB & 0xFFFFFFu) << std::hex << c.ARGB;
  }
}

TEST(FormControlColors, SystemColoursResolveAndNoneGivesTheDefault) {
  EXPECT_EQ(ControlColorToRGB(clWindow), 0xFFFFFFu);  // the classic window colour
  EXPECT_EQ(ControlColorToRGB(clWindowText), 0x000000u);
  EXPECT_EQ(ControlColorToRGB(clBtnFace), 0xD4D0C8u);
  EXPECT_EQ(ControlColorToRGB(clNone, 0x123456), 0x123456u);
  EXPECT_EQ(ControlColorToRGB(clDefault, 0xABCDEF), 0xABCDEFu);
}

}  // namespace
}  // namespace ht
