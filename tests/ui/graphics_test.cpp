/*
 * Checks how a font ties pixel height, point size and pixels per inch together, when it reports a
 * change, and which theme name a cursor identifier gives.
 */
#include "platform/ui/graphics.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ht {

TEST(Font, SizeFollowsHeightAndPixelsPerInch) {
  TFont font;
  EXPECT_EQ(font.Name(), u"Tahoma");
  EXPECT_EQ(font.PixelsPerInch(), 96);
  EXPECT_EQ(font.Size(), 8);
  // The size is minus the height times 72 over the pixels per inch: 16 * 72 / 96 = 12.
  font.SetHeight(-16);
  EXPECT_EQ(font.Size(), 12);
  font.SetHeight(16);  // a cell height gives the size with the sign turned
  EXPECT_EQ(font.Size(), -12);
  font.SetPixelsPerInch(144);  // the pixels stay, the points change
  EXPECT_EQ(font.Height(), 16);
  EXPECT_EQ(font.Size(), -8);
  // The same rule backwards at the new resolution: -10 * 144 / 72 = -20.
  font.SetSize(10);
  EXPECT_EQ(font.Height(), -20);
  font.SetPixelsPerInch(0);  // refused
  EXPECT_EQ(font.PixelsPerInch(), 144);
}

TEST(Font, EveryChangeIsReportedOnceAndAssignCopiesAll) {
  TFont font;
  int changes = 0;
  font.OnChange = [&](TObject*) { ++changes; };
  font.SetName(u"DejaVu Sans");
  font.SetName(u"DejaVu Sans");  // no change
  font.SetName(u"");             // refused
  font.SetColor(clBlack);
  font.SetStyle(TFontStyles{fsBold, fsItalic});
  font.SetHeight(-13);
  // The four are name, colour, style and height; the repeated name and the empty one add nothing.
  // The count also relies on clBlack not being the initial colour.
  EXPECT_EQ(changes, 4);
  TFont copy;
  copy.Assign(font);
  EXPECT_EQ(copy.Name(), u"DejaVu Sans");
  EXPECT_EQ(copy.Height(), -13);
  EXPECT_TRUE(copy.Style().Contains(fsItalic));
  EXPECT_EQ(copy.Color(), clBlack);
}

TEST(Cursors, IdentifiersMapToThemeNames) {
  struct Case {
    TCursor cursor;
    const char* name;
  };
  const Case cases[] = {{crArrow, "default"},       {crCross, "crosshair"},   {crIBeam, "text"},
                        {crSizeNESW, "nesw-resize"}, {crSizeNS, "ns-resize"},  {crSizeNWSE, "nwse-resize"},
                        {crSizeWE, "ew-resize"},     {crHSplit, "col-resize"}, {crVSplit, "row-resize"},
                        {crHelp, "help"},            {crHandPoint, "pointer"}, {crHourGlass, "wait"},
                        {crNone, "none"},            {crSizeAll, "move"},      {crNo, "not-allowed"}};
  for (const Case& c : cases) {
    ASSERT_NE(CursorThemeName(c.cursor), nullptr) << c.cursor;
    EXPECT_STREQ(CursorThemeName(c.cursor), c.name) << c.cursor;
  }
  // A null answer means there is no theme name for the identifier. crNone is different: it has a
  // name, "none".
  EXPECT_EQ(CursorThemeName(crDefault), nullptr);
  EXPECT_EQ(CursorThemeName(-5), nullptr);
  EXPECT_EQ(CursorThemeName(1), nullptr);
}

}  // namespace ht
