// The toolbar framework without a display: Add's rules, rendering, the fade's arithmetic, translation and the
// palette, and the size face's number format.
#include "edit_tools/context_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_tools/character_items.h"
#include "edit_tools/context_toolbars.h"
#include "markup/ui_texts.h"
#include "markup/xml_node.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/unicode.h"

namespace ht {

// Two item kinds of the tests: one that always takes part, one that never does.
class TTestItemA : public THtEditContextItem {
  // Gives the class the reference that ClassRef() returns and Add takes; the matching
  // HT_DEFINE_CLASS stands below both classes.
  HT_DECLARE_CLASS(TTestItemA, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  // The id is set while rendering, so it can be relied on only after Render has run.
  String Render() override {
    Id = u"a";
    return u"<div id=\"a\">A</div>";
  }
};
class TTestItemB : public THtEditContextItem {
  HT_DECLARE_CLASS(TTestItemB, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  // Hides the inherited static function. It is asked through the class reference, so the answer
  // needs no item.
  static Boolean IsApplicable(TObject*, Boolean) { return false; }
  // Must not reach a panel's output; the render test searches for this id to prove it.
  String Render() override { return u"<div id=\"b\">B</div>"; }
};
HT_DEFINE_CLASS(TTestItemA)
HT_DEFINE_CLASS(TTestItemB)

namespace {

std::string Utf8(const String& S) { return Utf16ToUtf8(S); }

std::vector<std::string> ClassNames(const THtEditContextPanel& P) {
  std::vector<std::string> out;
  for (Integer i = 0; i < P.Count(); ++i) out.push_back(Utf8(P.Items(i)->ClassName()));
  return out;
}

// Steps on by one character, so overlapping matches would count as well.
size_t Occurrences(const String& S, StringView Part) {
  size_t n = 0;
  for (size_t at = S.find(Part); at != String::npos; at = S.find(Part, at + 1)) ++n;
  return n;
}

TEST(ContextPanel, AddRefusesSeparatorsFirstRepeatsAndASpaceAfterARowBreak) {
  const CHtEditContextItem space = THtEditContextSpace::ClassRef(), brk = THtEditContextLineBreak::ClassRef(),
                           bold = THtEditContexBold::ClassRef(), italic = THtEditContextItalic::ClassRef();
  struct TCase {
    std::vector<CHtEditContextItem> Added;
    std::vector<std::string> Kept;
  };
  // A refused class does not stop the ones after it: of bold, space, space, italic the second
  // space is dropped and italic still goes in. The rule for spaces and row breaks has a direction:
  // a break may follow a space, but a space may not follow a break.
  const std::vector<TCase> cases = {
      {{space}, {}},
      {{brk}, {}},
      {{bold, bold}, {"THtEditContexBold"}},
      {{bold, brk, space}, {"THtEditContexBold", "THtEditContextLineBreak"}},
      {{bold, space, brk}, {"THtEditContexBold", "THtEditContextSpace", "THtEditContextLineBreak"}},
      {{bold, space, space, italic}, {"THtEditContexBold", "THtEditContextSpace", "THtEditContextItalic"}},
      // Classes compare exactly: a class and its subclass both go in.
      {{THtEditContextFont::ClassRef(), THtEditContextFontFlex::ClassRef()},
       {"THtEditContextFont", "THtEditContextFontFlex"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    THtEditContextPanel p(nullptr, nullptr);
    // Add returns the panel even when it refuses the class, so a chain of calls never meets a
    // null.
    for (CHtEditContextItem c : cases[i].Added) EXPECT_EQ(p.Add(c), &p);
    EXPECT_EQ(ClassNames(p), cases[i].Kept) << "case " << i;
  }
  // An item made by the caller goes in whatever stands before it.
  THtEditContextPanel p(nullptr, nullptr);
  // Added by class, both would be refused, the first as a leading separator and the second as a
  // repeat. The unique_ptr hands each item over to the panel.
  p.Add(std::make_unique<THtEditContextSpace>(&p))->Add(std::make_unique<THtEditContextSpace>(&p));
  EXPECT_EQ(p.Count(), 2);
  EXPECT_EQ(p.Items(1)->FOwner, &p);
}

TEST(ContextPanel, EmptyPanelRendersOnlyItsStyleBlockAndHasNoHeight) {
  THtEditContextPanel p(nullptr, nullptr);
  const String html = p.Render(String());
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(html.rfind(u"<style>body {background: none; color:windowtext; margin: 0; padding: 0;", 0), 0u);
  EXPECT_EQ(Occurrences(html, u"</style>"), 1u);
  EXPECT_EQ(html.substr(html.size() - 8), u"</style>");
  // Render only returns text: after it the panel still has no document, no height and no window on
  // show.
  EXPECT_EQ(p.Height(), 0);
  EXPECT_EQ(p.Document(), nullptr);
  EXPECT_FALSE(p.Showing());
  // The extra style stands inside the block, the caption after it.
  p.SetCaption(u"Cap");
  const String styled = p.Render(u".x{}");
  EXPECT_NE(styled.find(u"top: 0px}.x{}</style><div class=\"caption\">Cap</div>"), String::npos);
}

TEST(ContextPanel, RenderSkipsInapplicableItemsAndTheSameClassRenderedJustBefore) {
  THtEditContextPanel p(nullptr, nullptr);
  p.Add(TTestItemA::ClassRef())->Add(TTestItemB::ClassRef())->Add(TTestItemA::ClassRef());
  ASSERT_EQ(p.Count(), 3);
  // The first A is written and B is skipped as not applicable. The last A is then compared with
  // the class last rendered, not with its neighbour B, so it is skipped as well. Add had kept it,
  // because there the item before it was B.
  const String html = p.Render(String());
  EXPECT_EQ(Occurrences(html, u"<div id=\"a\">A</div>"), 1u);
  EXPECT_EQ(Occurrences(html, u"id=\"b\""), 0u);
  EXPECT_TRUE(p.Items(0)->Rendered);
  EXPECT_FALSE(p.Items(1)->Rendered);
  EXPECT_FALSE(p.Items(2)->Rendered);
}

TEST(ContextPanel, FacesOfTheCharacterItemsAndTheirIds) {
  THtEditContextPanel p(nullptr, nullptr);
  struct TCase {
    CHtEditContextItem Class;
    const char16_t* Id;
    const char16_t* FacePart;
  };
  const TCase cases[] = {
      {THtEditContexBold::ClassRef(), u"bold", u"<div id=\"bold\" title=\"Ctrl+B\" class=\"ecbutton fade\"><b>B</b></div>"},
      {THtEditContextItalic::ClassRef(), u"italic", u"<div id=\"italic\" class=\"ecbutton fade\"><i>I</i></div>"},
      {THtEditContextUnderline::ClassRef(), u"underline", u"<u>U</u>"},
      {THtEditContexStrike::ClassRef(), u"strike", u"<s>S</s>"},
      {THtEditContextTextColor::ClassRef(), u"textcolor", u"<div id=\"textcolor-color\""},
      {THtEditContextBGColor::ClassRef(), u"bgcolor", u"title=\"Background\""},
      {THtEditContextFontSize::ClassRef(), u"fontsize", u"min-width: 24px;\">10</div>"},
      {THtEditContextFont::ClassRef(), u"font", u"min-width: 110px; text-align: left; "},
      {THtEditContextSpace::ClassRef(), u"spacer", u"<div class=\"spacer\"> </div>"},
      {THtEditContextLineBreak::ClassRef(), u"break", u"<br/>"},
  };
  for (const TCase& c : cases) {
    // Made through the class reference and not added to the panel, so Add's rules play no part.
    // The panel has no editor, so these are the faces shown without one, such as 10 for the font
    // size.
    std::unique_ptr<THtEditContextItem> item = c.Class->Create(&p);
    const String face = item->Render();
    // Checked after Render, since an item may set its id there.
    EXPECT_EQ(item->Id, c.Id);
    EXPECT_NE(face.find(c.FacePart), String::npos) << Utf8(face);
  }
}

TEST(ContextPanel, FadeFollowsThePointersDistanceFromTheWindow) {
  // A window at (100, 100) - (300, 150); Show starts the measure at 30 and 1.
  const TRect r{100, 100, 300, 150};
  struct TMove {
    Integer X, Y;
    Single Scale;
    Integer Alpha;  // -1: unchanged
  };
  struct TCase {
    const char* Name;
    std::vector<TMove> Moves;
  };
  // The alphas fit 255 - round(4 * (distance - OffDistance) / Scale), not below 0. Distance is 0
  // inside the window. 50 pixels out right after Show gives 255 - 4 * 49 = 59; after a visit
  // inside, 10 pixels out gives 255 - 40 = 215. A move that comes closer than LastDistance leaves
  // the alpha unchanged. The step is rounded before it is subtracted: at zoom 8, 1 pixel is 0.5,
  // rounded to 0, and 3 pixels are 1.5, rounded to 2. At 1e-40 the quotient exceeds a float's
  // range.
  const std::vector<TCase> cases = {
      {"coming closer keeps the alpha, inside turns solid",
       {{80, 120, 1, -1}, {90, 120, 1, -1}, {150, 120, 1, -1}, {150, 121, 1, 255}}},
      {"farther than 30 pixels right after Show fades from 1 pixel", {{50, 120, 1, 59}}},
      {"10, 63 and 64 pixels out at zoom 1",
       {{150, 120, 1, -1}, {150, 120, 1, 255}, {310, 120, 1, 215}, {363, 120, 1, 3}, {364, 120, 1, 0}}},
      {"the larger of the two distances counts",
       {{150, 120, 1, -1}, {150, 120, 1, 255}, {305, 160, 1, 215}}},
      {"zoom 2 hides at 128", {{150, 120, 2, -1}, {150, 120, 2, 255}, {427, 120, 2, 1}, {428, 120, 2, 0}}},
      {"halves round to even", {{150, 120, 8, -1}, {150, 120, 8, 255}, {301, 120, 8, 255}, {303, 120, 8, 253}}},
      {"a zoom too small to measure by hides at the first pixel out",
       {{150, 120, 1e-40f, -1}, {150, 120, 1e-40f, 255}, {301, 120, 1e-40f, 0}}},
  };
  // A new panel for each case, because every move changes the distances the next one is measured
  // against.
  for (const TCase& c : cases) {
    THtEditContextPanel p(nullptr, nullptr);
    p.OffDistance = 1;
    p.LastDistance = 30;
    for (size_t i = 0; i < c.Moves.size(); ++i) {
      const TMove& m = c.Moves[i];
      EXPECT_EQ(p.FadeAlpha(r, m.X, m.Y, m.Scale), m.Alpha) << c.Name << ", move " << i;
    }
  }
}

TEST(ContextPanel, FadeRestartsFromTheDistanceWhereASubmenuClosed) {
  const TRect r{100, 100, 300, 150};
  THtEditContextPanel p(nullptr, nullptr);
  p.OffDistance = 1;
  p.LastDistance = 30;
  // The first move inside only comes closer than 30, so the alpha is unchanged; the second finds
  // the distance no smaller and turns the window solid.
  EXPECT_EQ(p.FadeAlpha(r, 150, 120, 1), -1);
  EXPECT_EQ(p.FadeAlpha(r, 150, 120, 1), 255);
  // A distance of 0 reached inside is a real measure: 10 pixels out fades.
  EXPECT_EQ(p.FadeAlpha(r, 310, 120, 1), 215);
  // A submenu closed 20 pixels out: the fade measures from there.
  THtEditContextItem item(&p);
  item.HideSubmenu();  // no submenu: nothing changes
  EXPECT_EQ(p.OffDistance, 0);
  // With the start unset, the next call takes its own distance as the start: 20 pixels out gives
  // 255, and 30 pixels out is then 10 from there, 255 - 40 = 215.
  p.OffDistance = THtEditContextPanel::kFadeUnset;
  EXPECT_EQ(p.FadeAlpha(r, 320, 120, 1), 255);
  EXPECT_EQ(p.FadeAlpha(r, 330, 120, 1), 215);
}

class ContextPanelTranslation : public ::testing::Test {
 protected:
  // Registered under the system's ANSI code page. The "background" entry has no value on purpose,
  // to tell an empty translation from a missing one.
  void SetUp() override {
    LoadLanguageDocument(static_cast<Integer>(GetACP()),
                         u"<texts><t name=\"auto\" value=\"Automatisch\"/><t name=\"other colors...\" value=\"Mehr "
                         u"Farben\"/><t name=\"background\"/><t name=\"b_caption\" value=\"Fett\"/></texts>");
  }
  // The registration outlives the fixture's object, so without this call later tests would get
  // translated texts.
  void TearDown() override { RegisterLanguageDocument(static_cast<Integer>(GetACP()), nullptr); }
};

TEST_F(ContextPanelTranslation, LocalizeLooksUpTheLowerCasedKeyAtTheRoot) {
  THtEditContextPanel root(nullptr, nullptr);
  struct TCase {
    const char16_t* Key;
    const char16_t* Result;
  };
  // A key without an entry comes back as it was written, capitals included. An entry without a
  // value gives an empty text, not the key.
  const TCase cases[] = {{u"Auto", u"Automatisch"}, {u"AUTO", u"Automatisch"}, {u"Missing", u"Missing"},
                         {u"Background", u""}};
  root.Add(TTestItemA::ClassRef());
  // Its parent is an item of root, so its lookups must climb through that item to root's
  // dictionary.
  THtEditContextPanel sub(nullptr, root.Items(0));
  for (const TCase& c : cases) {
    EXPECT_EQ(root.Localize(c.Key), c.Result) << Utf8(c.Key);
    EXPECT_EQ(sub.Localize(c.Key), c.Result) << Utf8(c.Key);
  }
  // An item's default stands in only where there is no entry.
  EXPECT_EQ(root.Items(0)->Localize(u"Missing", u"Fallback"), u"Fallback");
  EXPECT_EQ(root.Items(0)->Localize(u"Auto", u"Fallback"), u"Automatisch");
  // A panel made before any dictionary translates nothing.
  RegisterLanguageDocument(static_cast<Integer>(GetACP()), nullptr);
  THtEditContextPanel later(nullptr, nullptr);
  EXPECT_EQ(later.Localize(u"Auto"), u"Auto");
  // Removing the registration does not reach a panel that already has its dictionary, so a change
  // of language shows only in panels made afterwards.
  EXPECT_EQ(root.Localize(u"Auto"), u"Automatisch");
}

TEST_F(ContextPanelTranslation, PaletteTakesTheTranslatedEntriesAndKeepsItsRules) {
  THtEditContextPanel p(nullptr, nullptr);
  THtEditContextItem item(&p);
  const String html = item.ColorsHTML();
  EXPECT_NE(html.find(u"#000\"/>&nbsp;Automatisch</div>"), String::npos);
  EXPECT_NE(html.find(u"id=\"other\">Mehr Farben</div>"), String::npos);
  // No placeholder of the template may be left unfilled.
  EXPECT_EQ(html.find(u"<%"), String::npos);
  // Sixty theme swatches and ten standard ones; the first row with end tags.
  EXPECT_EQ(Occurrences(html, u"id=\"c\""), 70u);
  EXPECT_EQ(Occurrences(html, u"id=\"c\"></div>"), 10u);
  EXPECT_NE(html.find(u"#7030C0\" id=\"c\"/><br/>"), String::npos);
  // The palette's rules as they always were, the misspelt property and the open last rule included.
  EXPECT_NE(html.find(u"abackground: activecaption;"), String::npos);
  EXPECT_NE(html.find(u" .auto:hover {background: infobk\r\n</style>"), String::npos);
}

TEST_F(ContextPanelTranslation, UntranslatedPaletteShowsTheEnglishTexts) {
  // Drops the dictionary that SetUp loaded. This has to come before the panel is made, since a
  // panel keeps the one it has.
  RegisterLanguageDocument(static_cast<Integer>(GetACP()), nullptr);
  THtEditContextPanel p(nullptr, nullptr);
  const String html = THtEditContextItem(&p).ColorsHTML();
  EXPECT_NE(html.find(u"&nbsp;Auto</div>"), String::npos);
  EXPECT_NE(html.find(u">Other colors...</div>"), String::npos);
}

TEST(ContextPanel, SizeFaceShowsPointsWithAtMostOneDecimal) {
  // 7.96 rounds to 8.0 and loses its zero decimal. 11.25 is exact in binary, so it is a true tie
  // and goes to the even digit, 11.2. The long numbers are the exact values of the nearest floats,
  // which is why 1e30 does not end in zeros.
  const std::pair<Single, const char16_t*> cases[] = {
      {10.5f, u"10.5"}, {10.0f, u"10"}, {7.96f, u"8"}, {0.5f, u"0.5"}, {12.04f, u"12"}, {11.25f, u"11.2"},
      // A document's huge size is written out whole, never cut off in a short buffer.
      {1e30f, u"1000000015047466219876688855040"},
      {3.4e38f, u"339999995214436424907732413799364296704"},
      {-3.4e38f, u"-339999995214436424907732413799364296704"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(FormatPointSize(v), text) << v;
}

TEST(ContextPanel, FontSizeListOffersItsFifteenSizesEachInItsOwnSize) {
  THtEditContextPanel p(nullptr, nullptr);
  const String html = THtEditContextFontSizeList(&p).Render();
  EXPECT_EQ(html.rfind(u"<style>div{max-width: 100px;}</style>", 0), 0u);
  EXPECT_EQ(Occurrences(html, u"class=\"ecitem fade\""), 15u);
  // The style carries the unit, while the size attribute holds the bare number.
  EXPECT_NE(html.find(u"<div class=\"ecitem fade\" style=\"font-size: 36pt\" size=\"36\">36</div>"), String::npos);
}

TEST(ContextPanel, ItemClassesAreFoundByTheirNames) {
  EXPECT_EQ(FindEditContextItemClass(u"THtEditContexBold"), THtEditContexBold::ClassRef());
  EXPECT_EQ(FindEditContextItemClass(u"THtEditContextLineBreak"), THtEditContextLineBreak::ClassRef());
  EXPECT_EQ(FindEditContextItemClass(u"THtEditContextNothing"), nullptr);
  // Fails if two listed classes share a name, since the lookup can return only one of them.
  for (CHtEditContextItem c : EditContextItemClasses()) EXPECT_EQ(FindEditContextItemClass(c->ClassNameView()), c);
}

}  // namespace
}  // namespace ht
