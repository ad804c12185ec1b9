// The desktop's keys as controls get them, without a display: key codes, the sides of the modifiers, the shift
// state of a stroke, the classic typed characters, and key chords and texts turned into strokes.
#include "platform/ui/key_translation.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// A key value by its GDK name.
unsigned K(const char16_t* Name) { return ParseKeyChord(Name)[0].KeyVal; }

// As numbers these are 1, 4, 8 and 128, which is how Strokes prints them behind the slash.
constexpr unsigned kShift = 1u << 0, kCtrl = 1u << 2, kAlt = 1u << 3, kAltGr = 1u << 7;  // GDK's mask bits

// A code stands for the key and not for the character, so "a" and "A" would share one, as minus
// and underscore do here. The keypad's minus keeps a code of its own. Code 0 means that the key
// has no classic code, as with AltGr and dead keys.
TEST(KeyTranslation, KeyValuesGiveTheClassicKeyCodes) {
  const struct {
    unsigned KeyVal;
    Word Code;
  } cases[] = {
      {K(u"a"), 'A'},          {K(u"Z"), 'Z'},
      {K(u"5"), '5'},          {K(u"KP_7"), VK_NUMPAD0 + 7},
      {K(u"F7"), VK_F1 + 6},   {K(u"ISO_Left_Tab"), VK_TAB},
      {K(u"KP_Enter"), VK_RETURN}, {K(u"KP_Subtract"), VK_SUBTRACT},
      {K(u"KP_Add"), VK_ADD},  {K(u"minus"), VK_OEM_MINUS},
      {K(u"underscore"), VK_OEM_MINUS}, {K(u"equal"), VK_OEM_PLUS},
      {K(u"plus"), VK_OEM_PLUS}, {K(u"period"), VK_OEM_PERIOD},
      {K(u"Shift_R"), VK_SHIFT}, {K(u"Control_R"), VK_CONTROL},
      {K(u"Alt_L"), VK_MENU},  {K(u"ISO_Level3_Shift"), 0},
      {K(u"dead_acute"), 0},   {K(u"space"), VK_SPACE},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyCodeOf(c.KeyVal), c.Code) << std::hex << c.KeyVal;
}

// KeyCodeOf folds left and right into one code, VK_SHIFT for instance; KeySideOf is what tells
// them apart. It gives 0 for a key that is no sided modifier, and AltGr counts as such a key.
TEST(KeyTranslation, TheSidesOfTheModifiersStayApart) {
  EXPECT_EQ(KeySideOf(K(u"Shift_L")), VK_LSHIFT);
  EXPECT_EQ(KeySideOf(K(u"Shift_R")), VK_RSHIFT);
  EXPECT_EQ(KeySideOf(K(u"Control_L")), VK_LCONTROL);
  EXPECT_EQ(KeySideOf(K(u"Control_R")), VK_RCONTROL);
  EXPECT_EQ(KeySideOf(K(u"Alt_L")), VK_LMENU);
  EXPECT_EQ(KeySideOf(K(u"Alt_R")), VK_RMENU);
  EXPECT_EQ(KeySideOf(K(u"ISO_Level3_Shift")), 0);
  EXPECT_EQ(KeySideOf(K(u"a")), 0);
}

TEST(KeyTranslation, AStrokeCountsItsOwnModifierAndAltGrIsNeverAlt) {
  // The event carries the modifiers before it: a modifier's own press adds it, its release takes it away.
  EXPECT_EQ(ShiftOfStroke({K(u"Shift_R"), kCtrl, false, 0}), (TShiftState{ssCtrl, ssShift}));
  // On release the event still has the Shift bit set, so Shift must be taken out and only Ctrl
  // remains.
  EXPECT_EQ(ShiftOfStroke({K(u"Shift_R"), kCtrl | kShift, true, 0}), (TShiftState{ssCtrl}));
  EXPECT_EQ(ShiftOfStroke({K(u"c"), kCtrl | kAlt, false, 0}), (TShiftState{ssCtrl, ssAlt}));
  // The state is 0 here: AltGr is known from the key value alone.
  EXPECT_EQ(ShiftOfStroke({K(u"ISO_Level3_Shift"), 0, false, 0}), (TShiftState{ssAltGr}));
  EXPECT_EQ(ShiftOfStroke({K(u"copyright"), kAltGr, false, 0}), (TShiftState{ssAltGr}));
}

// With Ctrl a letter types its place in the alphabet, whatever its case: b gives 2 and M gives 13.
// Ctrl also turns BackSpace from 8 into 127 and Return from 13 into 10. Alt alone silences a
// letter, but Ctrl with Alt types as Ctrl does, so c gives 3. An expected 0 means that nothing is
// typed.
TEST(KeyTranslation, KeyPressesFollowTheClassicConventions) {
  const TShiftState none, shift{ssShift}, ctrl{ssCtrl}, alt{ssAlt}, ctrlAlt{ssCtrl, ssAlt}, altGr{ssAltGr};
  const struct {
    unsigned KeyVal;
    TShiftState Shift;
    Char Typed;
  } cases[] = {
      {K(u"BackSpace"), none, 8},     {K(u"BackSpace"), ctrl, 127},  {K(u"Tab"), none, 9},
      {K(u"ISO_Left_Tab"), shift, 9}, {K(u"Return"), none, 13},      {K(u"KP_Enter"), shift, 13},
      {K(u"Return"), ctrl, 10},       {K(u"Escape"), none, 27},      {K(u"a"), none, u'a'},
      {K(u"A"), shift, u'A'},         {K(u"b"), ctrl, 2},            {K(u"M"), ctrl, 13},
      {K(u"minus"), ctrl, 0},         {K(u"c"), alt, 0},             {K(u"c"), ctrlAlt, 3},
      {K(u"copyright"), altGr, u'\u00A9'}, {K(u"EuroSign"), altGr, u'\u20AC'},
      {K(u"KP_Subtract"), shift, u'-'}, {K(u"Left"), none, 0},     {K(u"Shift_L"), none, 0},
      {K(u"dead_acute"), none, 0},      {K(u"Delete"), none, 0},        {K(u"KP_Delete"), none, 0},
      {K(u"Tab"), ctrl, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeyPressCharOf(c.KeyVal, c.Shift), c.Typed) << std::hex << c.KeyVal << " " << c.Shift.Raw();
}

// Writes strokes as text so that a failed comparison shows the whole sequence. The press of b with
// Ctrl held reads "+98/4", its release "-98/4". Only the release flag, key value and state are
// compared.
std::string Strokes(const std::vector<THtKeyStroke>& S) {
  std::string out;
  for (const THtKeyStroke& k : S) {
    if (!out.empty()) out += ' ';
    out += (k.Release ? "-" : "+") + std::to_string(k.KeyVal) + "/" + std::to_string(k.State);
  }
  return out;
}

// The state of a stroke is the one before it happens. So the press of Control_L carries 0, while
// its release carries kCtrl.
TEST(KeyTranslation, ChordsBecomeTheStrokesAKeyboardSends) {
  EXPECT_EQ(Strokes(ParseKeyChord(u"ctrl+b")),
            Strokes({{K(u"Control_L"), 0, false, 0}, {K(u"b"), kCtrl, false, 0}, {K(u"b"), kCtrl, true, 0},
                     {K(u"Control_L"), kCtrl, true, 0}}));
  // Shift gives the capital; the modifiers come off in reverse.
  EXPECT_EQ(Strokes(ParseKeyChord(u"Ctrl+SHIFT+a")),
            Strokes({{K(u"Control_L"), 0, false, 0}, {K(u"Shift_L"), kCtrl, false, 0},
                     {K(u"A"), kCtrl | kShift, false, 0}, {K(u"A"), kCtrl | kShift, true, 0},
                     {K(u"Shift_L"), kCtrl | kShift, true, 0}, {K(u"Control_L"), kCtrl, true, 0}}));
  // A modifier key as the key: its release carries its own bit.
  EXPECT_EQ(Strokes(ParseKeyChord(u"ctrl+Shift_R")),
            Strokes({{K(u"Control_L"), 0, false, 0}, {K(u"Shift_R"), kCtrl, false, 0},
                     {K(u"Shift_R"), kCtrl | kShift, true, 0}, {K(u"Control_L"), kCtrl, true, 0}}));
  // Strokes 0 and 1 press the two modifiers, so the key itself is stroke 2.
  EXPECT_EQ(ParseKeyChord(u"ctrl+alt+KP_Subtract")[2].KeyVal, K(u"KP_Subtract"));
  EXPECT_EQ(ParseKeyChord(u"ctrl+alt+KP_Subtract")[2].State, kCtrl | kAlt);
  EXPECT_EQ(ParseKeyChord(u"altgr+c")[1].State, kAltGr);
  // A plus sign behind the separator is the key itself.
  EXPECT_EQ(ParseKeyChord(u"ctrl++")[1].KeyVal, K(u"plus"));
  EXPECT_EQ(ParseKeyChord(u"Return").size(), 2u);
  // In order: empty, no key after the separator, an unknown modifier, a modifier given twice, an
  // unknown key, and a plus key with more text behind it.
  for (const char16_t* bad : {u"", u"ctrl+", u"hyper+a", u"ctrl+ctrl+a", u"NoSuchKey", u"ctrl++a"})
    EXPECT_THROW(ParseKeyChord(bad), EConvertError) << Utf16ToUtf8(bad);
}

TEST(KeyTranslation, TextBecomesOneStrokePerCharacter) {
  const std::vector<THtKeyStroke> s = KeyStrokesOfText(u"aB\n-");
  // Two strokes each for a, the line end and the minus, and four for B, whose Shift is pressed and
  // released around it: 2 + 4 + 2 + 2 = 10. The assertion guards the indexes below.
  ASSERT_EQ(s.size(), 10u);
  EXPECT_EQ(s[0].KeyVal, K(u"a"));
  EXPECT_EQ(s[2].KeyVal, K(u"Shift_L"));
  EXPECT_EQ(s[3].KeyVal, K(u"B"));
  EXPECT_EQ(s[3].State, kShift);
  EXPECT_EQ(s[6].KeyVal, K(u"Return"));
  EXPECT_EQ(s[8].KeyVal, K(u"minus"));
  // Every unit typed from a stroke gives the character back.
  const String text = u"Zoë € ©";
  String typed;
  // Releases are passed over, or characters would be typed twice; a result of 0 adds nothing.
  for (const THtKeyStroke& k : KeyStrokesOfText(text))
    if (!k.Release && KeyCodeOf(k.KeyVal) != VK_SHIFT)
      if (const Char c = KeyPressCharOf(k.KeyVal, ShiftOfStroke(k))) typed += c;
  EXPECT_EQ(typed, text);
  // A character that needs two UTF-16 units is refused.
  EXPECT_THROW(KeyStrokesOfText(u"\U0001F600"), EConvertError);
}

}  // namespace
}  // namespace ht
