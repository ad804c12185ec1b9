// The choice of the default canvas class at the back-ends' start-up: the setting's values and the rule.
#include <gtest/gtest.h>

#include <string>

#include "backends/backends_startup.h"

namespace ht {
namespace {

TEST(BackendsStartupTest, TheSettingNamesABackEndOrFollowsTheRule) {
  struct TCase {
    const char* Value;
    TCanvasSetting Expected;
    bool Refused;
  };
  // Names match in either case as d2d and D2D show, and surrounding white space is dropped. A
  // blank value follows the rule without complaint, while an unknown name or a list such as
  // "gp,d2d" also follows the rule but is refused with a message.
  const TCase Cases[] = {
      {"", csFollowRule, false},      {"gp", csGP, false},          {"gdi", csGDI, false},
      {"d2d", csD2D, false},          {"D2D", csD2D, false},        {" gp\n", csGP, false},
      {"  ", csFollowRule, false},    {"direct2d", csFollowRule, true}, {"gp,d2d", csFollowRule, true},
      {"\x1b[2Jgdi", csFollowRule, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Value);
    // Fresh for each case, so a message left by an earlier refusal cannot count for this one.
    std::string error;
    EXPECT_EQ(ParseCanvasSetting(C.Value, error), C.Expected);
    EXPECT_EQ(!error.empty(), C.Refused) << error;
    if (C.Refused) {
      EXPECT_NE(error.find("TAMBERLOOK_CANVAS"), std::string::npos);
      // The value is quoted in the message, and a raw escape character could drive the terminal
      // that shows it.
      EXPECT_EQ(error.find('\x1b'), std::string::npos) << "a control character reached the message";
    }
  }
  // However long the value, the message quotes a short piece of it.
  std::string error;
  (void)ParseCanvasSetting(std::string(100000, 'x'), error);
  EXPECT_LT(error.size(), 200u);
}

TEST(BackendsStartupTest, Direct2DIsTheDefaultWhenItComesUpUnlessALibraryOrTheSettingSaysOtherwise) {
  struct TCase {
    TCanvasSetting Setting;
    bool Library, DirectXUp;
    TCanvasSetting Expected;
  };
  // Following the rule gives Direct2D only when DirectX is up and the library flag is off;
  // otherwise it gives GDI+. An explicit setting outranks the library flag, but csD2D still falls
  // back to csGP when DirectX is down.
  const TCase Cases[] = {
      {csFollowRule, false, true, csD2D},  {csFollowRule, true, true, csGP},   {csFollowRule, false, false, csGP},
      {csGP, false, true, csGP},           {csGDI, false, true, csGDI},        {csGDI, true, false, csGDI},
      {csD2D, true, true, csD2D},          {csD2D, false, false, csGP},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Setting) + (C.Library ? " library" : "") + (C.DirectXUp ? " up" : " down"));
    EXPECT_EQ(ChooseDefaultCanvas(C.Setting, C.Library, C.DirectXUp), C.Expected);
  }
}

}  // namespace
}  // namespace ht
