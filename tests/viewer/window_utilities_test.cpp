// The window utilities of the viewer: the outline font test a panel applies before a document takes its font.
#include "viewer/window_utilities.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/fonts.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

TEST(WindowUtilitiesTest, OutlineFontsAreFoundByNameOrMetricAlias) {
  const struct {
    String Name;
    Boolean TrueType;
  } cases[] = {
      {u"DejaVu Sans", true},
      {u"Liberation Serif", true},
      {u"No Such Family 7", false},
      {u"", false},
      {String(100'000, u'x'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTrueTypeFont(c.Name), c.TrueType) << Utf16ToUtf8(c.Name.substr(0, 40));
  // Another platform's families count where the configuration binds them to an installed outline font with the
  // same metrics (the machine's usual configuration does; the tests' own, which keeps every golden on DejaVu,
  // does not), and never through the catch-all fallback family.
  for (const char* name : {"Arial", "Times New Roman"}) {
    const gfx::TGfxFontMatch bound = gfx::MatchFont(name, false, false);
    EXPECT_EQ(IsTrueTypeFont(Utf8ToUtf16(name)), bound.Found && bound.Family.rfind("Liberation", 0) == 0) << name;
  }
}

}  // namespace
}  // namespace ht
