/*
 * Checks the conversions between colour texts and 32-bit ARGB values, with a small theme callback
 * supplying the system colours. Each test runs between a startup and a shutdown of the colour
 * module, and the callback in force before the test is put back afterwards. Text that cannot be
 * read as a colour comes back as 1, while the plain name lookups answer 0 for an unknown name.
 */
#include "base/color_values.h"

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// The 0 for every index but 15 counts as no answer: HtmlColorToARGB then uses its built-in value,
// while SysColorNameToARGB passes the 0 on.
Cardinal FakeTheme(Integer SysColor) { return SysColor == 15 ? 0xFFF0F0F0u : 0; }

class ColorValues : public ::testing::Test {
 protected:
  void SetUp() override {
    ColorValuesStartup();
    FSaved = GetThemeColorProc();
    SetThemeColorProc(&FakeTheme);
  }
  void TearDown() override {
    // The callback goes back before the shutdown, mirroring SetUp, where it was read after the
    // startup.
    SetThemeColorProc(FSaved);
    ColorValuesShutdown();
  }
  TThemeColorProc FSaved = nullptr;
};

TEST_F(ColorValues, Tables) {
  EXPECT_EQ(NamedColors().size(), 142u);
  EXPECT_EQ(SystemColorNames().size(), 41u);
  for (size_t i = 1; i < SystemColorNames().size(); ++i)
    EXPECT_LT(SystemColorNames()[i - 1].Name, SystemColorNames()[i].Name);  // binary search needs the order
  for (const auto& c : NamedColors()) EXPECT_EQ(ColorNameToARGB(c.Name), c.Value | 0xFF000000u);
}

TEST_F(ColorValues, HtmlColorToARGB) {
  // Digits after '#' run red, green, blue, alpha, and short forms double each digit: #f008 gives
  // red FF and alpha 88. Seven digits are read as six and nine as eight, but five are refused. An
  // rgba alpha is a fraction of 255, so 0.5 becomes 127.5 and rounds to 0x80.
  struct Case {
    const char16_t* text;
    Cardinal argb;
  } cases[] = {
      {u"", 0xFF000000},
      {u"transparent", 0x00FFFFFF},
      {u"none", 0x1FFFFFFF},
      {u"Transparent", 1},
      {u"Red", 0xFFFF0000},
      {u"RED", 0xFFFF0000},
      {u"indianred", 0xFFCD5C5C},
      {u"indigo", 0xFF4B0082},
      {u"rebeccapurple", 1},
      {u"darkgrey", 1},
      {u"#f00", 0xFFFF0000},
      {u"#f008", 0x88FF0000},
      {u"#ff000080", 0x80FF0000},
      {u"#ff0000f", 0xFFFF0000},
      {u"#ff0000801", 0x80FF0000},
      {u"#ff000", 1},
      {u"#ff00", 0x00FFFF00},
      {u"#gg0000", 1},
      {u"#", 1},
      {u"#1", 1},
      {u"ff0000", 0xFFFF0000},
      {u"abc", 0xFFAABBCC},
      {u"rgba(255,0,0,0.5)", 0x80FF0000},
      {u"rgba(255,0,0)", 0x00FF0000},
      {u"rgba(red,1)", 0xFFFF0000},
      {u"rgba(red, 1)", 0xFFFF0000},
      {u"rgba(#00f, .5)", 0x800000FF},
      {u"rgba( 1, 2, 3, 1)", 0xFF010203},
      {u"rgb(255,0,0)", 1},
      // Components are clamped to their byte instead of spilling into the neighbour.
      {u"rgba(300,0,0,1)", 0xFFFF0000},
      {u"rgba(0,0,256,2)", 0xFF0000FF},
      {u"rgba(0,0,0,-1)", 0x00000000},
      {u"buttonface", 0xFFF0F0F0},
      {u"window", 0xFFFFFFFF},  // the callback does not know it: the built-in fallback
      {u"WindowText", 0xFF000000},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlColorToARGB(c.text), c.argb) << Utf16ToUtf8(c.text);
}

TEST_F(ColorValues, NestedRgbaIsBounded) {
  String deep;
  for (int i = 0; i < 100000; ++i) deep += u"rgba(";
  deep += u"red,1";
  EXPECT_EQ(HtmlColorToARGB(deep) & 0x00FFFFFF, 1u);  // read a few levels deep, then unreadable
  EXPECT_EQ(HtmlColorToARGB(u"rgba(rgba(red,1),.5)"), 0xFFFF0000u);
}

TEST_F(ColorValues, HtmlColorToARGBEx) {
  // The flag tells whether the callback supplied the colour: window gets its built-in value and
  // reports false.
  struct Case {
    const char16_t* text;
    Cardinal argb;
    bool sys;
  } cases[] = {
      {u"buttonface", 0xFFF0F0F0, true},
      {u"red", 0xFFFF0000, false},
      {u"#f008", 1, false},
      {u"f008", 0x88FF0000, false},  // the retry with "#" reads the four-digit form
      {u"rgba(1,2,3,1)", 1, false},
      {u"window", 0xFFFFFFFF, false},
  };
  for (const auto& c : cases) {
    // Starting from the opposite of the expected flag proves that the call sets it in both
    // outcomes.
    Boolean sys = !c.sys;
    EXPECT_EQ(HtmlColorToARGBEx(c.text, sys), c.argb) << Utf16ToUtf8(c.text);
    EXPECT_EQ(sys, c.sys) << Utf16ToUtf8(c.text);
  }
}

TEST_F(ColorValues, LookupsAnswerZeroWhenUnknown) {
  EXPECT_EQ(ColorNameToARGB(u"nosuchcolor"), 0u);
  EXPECT_EQ(SysColorNameToARGB(u"nosuchcolor"), 0u);
  EXPECT_EQ(SysColorNameToARGB(u"menu"), 0u);  // the callback answers 0
  EXPECT_EQ(SysColorNameToARGB(u"BUTTONFACE"), 0xFFF0F0F0u);
  SetThemeColorProc(nullptr);
  EXPECT_EQ(SysColorNameToARGB(u"buttonface"), 0u);
}

TEST_F(ColorValues, Writers) {
  // Alpha moves from the top byte to the last two digits and is left out when it is FF.
  EXPECT_EQ(ARGBToHtmlColor(0xFF336699), u"#336699");
  EXPECT_EQ(ARGBToHtmlColor(0x80336699), u"#33669980");
  EXPECT_EQ(ARGBToHtmlColor(0x00000000), u"#00000000");
  EXPECT_EQ(ColorToHex6(0x80336699), u"336699");
  EXPECT_EQ(color_values::SwapRedBlue(0x80112233), 0x00332211u);
}

}  // namespace
}  // namespace ht
