// Key strokes delivered to a control: the order of its handlers, a taken key typing nothing, the input method's
// units, and the modifiers (their sides and AltGr) as the stroke has them while the handlers run, from a driver's
// stroke and from real keys sent through the display server (xdotool).
#include "platform/ui/key_translation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/system_info.h"

namespace ht {
namespace {

// Records each handler as "d:CODE", "p:CHAR", "u:CODE"; Sides: for each Shift key down its side (L, R), "r" when
// the right side is held and "^" when Ctrl is.
class TKeyProbe : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::vector<std::string> Log;
  Word TakeKey = 0;
  std::string Sides;
  Integer Wanted = DLGC_WANTARROWS | DLGC_WANTCHARS;

 protected:
  Integer WantedKeys() override { return Wanted; }
  void KeyDown(Word& Key, TShiftState Shift) override {
    Log.push_back("d:" + std::to_string(Key) + (Shift.Contains(ssAltGr) ? "g" : "") +
                  (Shift.Contains(ssAlt) ? "a" : "") + (Shift.Contains(ssCtrl) ? "c" : "") +
                  (Shift.Contains(ssShift) ? "s" : ""));
    if (Key == VK_SHIFT)
      Sides += std::string(KeyMessageSide() == VK_LSHIFT ? "L" : KeyMessageSide() == VK_RSHIFT ? "R" : "?") +
               (IsKeyDown(VK_RSHIFT) ? "r" : "") + (IsKeyDown(VK_CONTROL) ? "^" : "");
    if (Key == TakeKey) Key = 0;
  }
  void KeyPress(Char& Key) override { Log.push_back("p:" + std::to_string(Key)); }
  void KeyUp(Word& Key, TShiftState) override { Log.push_back("u:" + std::to_string(Key)); }
};

class KeyTranslationGui : public ::testing::Test {
 protected:
  void SetUp() override {
    HtRequireDisplay();
    FForm = std::make_unique<TCustomForm>();
    FForm->SetBounds(100, 80, 200, 100);
    FForm->SetBorderStyle(bsNone);
    FProbe = new TKeyProbe(FForm.get());
    FProbe->SetBounds(0, 0, 200, 100);
    FProbe->SetParent(FForm.get());
  }
  void TearDown() override { FForm.reset(); }
  void Send(const String& Chord) {
    for (const THtKeyStroke& s : ParseKeyChord(Chord)) DeliverKeyStroke(*FProbe, s);
  }
  std::string Log() const {
    std::string out;
    for (const std::string& l : FProbe->Log) out += (out.empty() ? "" : " ") + l;
    return out;
  }
  std::unique_ptr<TCustomForm> FForm;
  TKeyProbe* FProbe = nullptr;
};

TEST_F(KeyTranslationGui, KeyDownComesBeforeTheKeyPressAndKeyUpLast) {
  Send(u"shift+a");
  EXPECT_EQ(Log(), "d:16s d:65s p:65 u:65 u:16");
  FProbe->Log.clear();
  Send(u"ctrl+BackSpace");
  EXPECT_EQ(Log(), "d:17c d:8c p:127 u:8 u:17");
  FProbe->Log.clear();
  // Alt alone types nothing; AltGr's characters are typed and AltGr is not Alt.
  Send(u"alt+c");
  Send(u"altgr+copyright");
  EXPECT_EQ(Log(), "d:18a d:67a u:67 u:18 p:169");
}

TEST_F(KeyTranslationGui, AKeyTheHandlerTakesTypesNothing) {
  FProbe->TakeKey = 'I';
  Send(u"ctrl+i");
  EXPECT_EQ(Log(), "d:17c d:73c u:73 u:17");
  FProbe->Log.clear();
  // What the input method committed arrives unit by unit after key down.
  const String committed = u"\U0001F600";
  DeliverKeyStroke(*FProbe, THtKeyStroke{ParseKeyChord(u"a")[0].KeyVal, 0, false, 0}, &committed);
  EXPECT_EQ(Log(), "d:65 p:55357 p:56832");
}

TEST_F(KeyTranslationGui, TheModifiersAnswerAsTheStrokeHasThem) {
  // A driver's stroke holds nothing on the device; the handlers still read the side that went down.
  Send(u"ctrl+Shift_R");
  Send(u"ctrl+Shift_L");
  EXPECT_EQ(FProbe->Sides, "Rr^L^");
  EXPECT_FALSE(IsKeyDown(VK_RSHIFT));
  EXPECT_FALSE(IsAltGrDown());
}

TEST_F(KeyTranslationGui, TabAndReturnReachOnlyAControlThatWantsThem) {
  const auto tab = ParseKeyChord(u"Tab"), enter = ParseKeyChord(u"Return"), ctrlTab = ParseKeyChord(u"ctrl+Tab");
  EXPECT_FALSE(DeliverKeyStroke(*FProbe, tab[0]));
  EXPECT_FALSE(DeliverKeyStroke(*FProbe, enter[0]));
  // With Ctrl the key is the control's (and types nothing).
  EXPECT_TRUE(DeliverKeyStroke(*FProbe, ctrlTab[1]));
  FProbe->Wanted = DLGC_WANTTAB | DLGC_WANTALLKEYS;
  EXPECT_TRUE(DeliverKeyStroke(*FProbe, tab[0]));
  EXPECT_TRUE(DeliverKeyStroke(*FProbe, enter[0]));
  EXPECT_EQ(Log(), "d:9c d:9 p:9 d:13 p:13");
}

TEST_F(KeyTranslationGui, APostedStrokeTakesTheWindowsWay) {
  FForm->Show();
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return FProbe->Showing(); }, 10000));
  FProbe->SetFocus();
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return FProbe->Focused(); }, 5000));
  for (const THtKeyStroke& s : ParseKeyChord(u"ctrl+b")) ASSERT_TRUE(PostKeyStroke(s));
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return FProbe->Log.size() >= 5; }, 5000)) << Log();
  EXPECT_EQ(Log(), "d:17c d:66c p:2 u:66 u:17");
}

TEST_F(KeyTranslationGui, RealKeysArriveTranslated) {
  FForm->Show();
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return FProbe->Showing(); }, 10000));
  FProbe->SetFocus();
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return FProbe->Focused(); }, 5000));
  // Without a window manager the keyboard follows the pointer.
  const TPoint p = FProbe->ClientToScreen(TPoint{5, 5});
  ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y)).c_str()), 0);
  // xdotool holds the left Shift around the right one: the side is the key that went down last.
  ASSERT_EQ(std::system("xdotool key ctrl+Shift_R minus ctrl+BackSpace"), 0);
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return Log().find("p:127") != std::string::npos; }, 10000)) << Log();
  EXPECT_EQ(FProbe->Sides, "L^Rr^") << Log();
  EXPECT_NE(Log().find("d:189 p:45 u:189"), std::string::npos) << Log();
}

}  // namespace
}  // namespace ht
