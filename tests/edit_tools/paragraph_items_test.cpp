// The block items without a display: their faces as the toolbar reads them, the gallery entries, and the spacing
// arithmetic between the offered factors and the stored line-height.
#include "edit_tools/paragraph_items.h"

#include <gtest/gtest.h>

#include <string>

#include "edit_tools/context_toolbars.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

std::string Utf8(const String& S) { return Utf16ToUtf8(S); }

// The search resumes one unit after each match, so overlapping matches would count separately. The
// parts sought below cannot overlap themselves, which makes the result a plain count of entries.
size_t Occurrences(const String& S, StringView Part) {
  size_t n = 0;
  for (size_t at = S.find(Part); at != String::npos; at = S.find(Part, at + 1)) ++n;
  return n;
}

TEST(ParagraphItems, FacesCarryTheirIdsAndDrawingsAsTheToolbarReadsThem) {
  // Both arguments stay null: creating an item and rendering its face must work without them.
  THtEditContextPanel p(nullptr, nullptr);
  struct TCase {
    CHtEditContextItem Class;
    const char16_t* Id;
    // A fragment typical of the face, compared character for character, so a change of spacing or
    // quoting in the markup fails the test too.
    const char16_t* FacePart;
  };
  const TCase cases[] = {
      {THtEditContexAlignLeft::ClassRef(), u"left", u"<path stroke=\"windowtext\" d=\"M0,3 h14 M0,6 h8 M0,9 h14"},
      {THtEditContexAlignCenter::ClassRef(), u"center", u"d=\"M0,3 h14 M3,6 h8 M0,9 h14 M3,12 h8 M0,15 h14\""},
      // The right button's stroke value stands without quotes.
      {THtEditContexAlignRight::ClassRef(), u"right", u"<path stroke=windowtext d=\"M0,3 h14 M6,6 h8"},
      {THtEditContexAlignFull::ClassRef(), u"justify", u"d=\"M0,3 h14 M0,6 h14 M0,9 h14 M0,12 h14 M0,15 h14\""},
      {THtEditContextListStyle::ClassRef(), u"list",
       u"title=\"List style\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" "
       u"stroke=\"windowtext\" d=\"M6,3.5 h8 M6,9 h8 M6,14.5 h8\"/><circle x=\"2\" y=\"3\" r=\"1.4\" "
       u"fill=\"windowtext\"/><circle x=\"2\" y=\"8.5\""},
      {THtEditContextIncreaseIndent::ClassRef(), u"increase-indent",
       u"<div id=\"increase-indent\" title=\"Increase indent\" class=\"ecbutton fade\"><svg"},
      {THtEditContextDecreaseIndent::ClassRef(), u"decrease-indent",
       u"<path fill=\"windowtext\" d=\"M5,4.5 l-5,4 l5,4z\"/></svg></div>"},
      // The spacing face's stroke value runs into the next attribute.
      {THtEditContextLineHeight::ClassRef(), u"lineheight",
       u"style=\"min-width: 36px; padding-left: 3px;\"><svg width=\"10\" height=\"12\"><path stroke=\"windowtext "
       u"fill=\"none\" d=\"M0 5 l3 -3 l3 3 M3 2 v12 l-3 -3 M3 14 l3 -3\"></svg>1.0</div>"},
      {THtEditContextClearFormat::ClassRef(), u"clearformat",
       u"title=\"Clear formatting\"><svg shape-rendering=\"crispEdges\" x=\"0px\" y=\"0px\" width=\"16\""},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<THtEditContextItem> item = c.Class->Create(&p);
    const String face = item->Render();
    EXPECT_EQ(item->Id, c.Id);
    // rfind at position 0 is a test for the beginning: the face's outermost element must be the
    // div that carries the item's id, by which the toolbar tests look it up.
    EXPECT_EQ(face.rfind(u"<div id=\"" + String(c.Id) + u"\"", 0), 0u) << Utf8(face);
    EXPECT_NE(face.find(c.FacePart), String::npos) << Utf8(face);
  }
}

TEST(ParagraphItems, ListGalleryHasNineEntriesInOrderEachClosedByTheOrderedListEndTag) {
  THtEditContextPanel p(nullptr, nullptr);
  THtEditContextList list(&p);
  const String html = list.Render();
  EXPECT_EQ(Occurrences(html, u"</ol></div>"), 9u);
  // Each pair holds the list type, used both as attribute and as CSS value, and the tag that opens
  // the list. The first four open with ul, yet the text built below closes all nine with the same
  // end tag.
  const char16_t* expected[][2] = {{u"none", u"ul"},        {u"circle", u"ul"},      {u"disc", u"ul"},
                                   {u"square", u"ul"},      {u"decimal", u"ol"},     {u"lower-alpha", u"ol"},
                                   {u"lower-roman", u"ol"}, {u"upper-alpha", u"ol"}, {u"upper-roman", u"ol"}};
  size_t at = 0;
  for (auto& e : expected) {
    const String entry = u"<div class=\"eclistbox fade\" style=\"min-width:60px\" listtype=\"" + String(e[0]) +
                         u"\"><" + e[1] + u" style=\"list-style-type: " + e[0] +
                         u"\"><li>- - -</li><li>- - -</li><li>- - -</li></ol></div>";
    // Searching from the end of the previous match enforces the order: "circle" is found only if
    // it follows "none".
    const size_t found = html.find(entry, at);
    ASSERT_NE(found, String::npos) << Utf8(entry);
    at = found + entry.size();
  }
  // Nothing may follow the last entry. The count of nine end tags above rules out a further entry
  // of the same form between the expected ones.
  EXPECT_EQ(at, html.size());
}

TEST(ParagraphItems, SpacingListOffersSixFactorsWithCommas) {
  THtEditContextPanel p(nullptr, nullptr);
  THtEditContextLineHeightList list(&p);
  const String html = list.Render();
  EXPECT_EQ(html.rfind(u"<style>div{max-width: 100px;font-family: 'Segoe UI'; font-size: 10pt;}</style>", 0), 0u);
  EXPECT_NE(html.find(u"<div class=\"ecitem fade\" id=\"lineheightitem\" style=\"padding: 5px 0px 5px 10px; \" "
                      u"lineheight=\"1,15\">1,15</div>"),
            String::npos);
  // All entries share this id, so counting it counts the entries; what tells them apart is the
  // lineheight attribute.
  EXPECT_EQ(Occurrences(html, u"id=\"lineheightitem\""), 6u);
}

// Checks both directions of the factor 1.2 between what the list offers and what the style stores.
// A change to one conversion has to be matched in the other, or the face would show a different
// spacing from the one chosen.
TEST(ParagraphItems, FactorTextsBecomeLineHeightsAndComputedLineHeightsBecomeFactors) {
  struct TWrite {
    const char16_t* Factor;
    const char16_t* LineHeight;
  };
  // Comma and point both work as decimal sign: "1,15" and "1.15" give 1.38. Text that is no
  // number, zero, a negative value and 1e400, which is too large for a double, all give an empty
  // string and not some default height.
  const TWrite writes[] = {{u"1,0", u"1.2"}, {u"1,15", u"1.38"}, {u"1.15", u"1.38"}, {u"1,5", u"1.8"},
                           {u"2,0", u"2.4"}, {u"2,5", u"3"},     {u"3,0", u"3.6"},   {u"abc", u""},
                           {u"-1", u""},     {u"0", u""},        {u"1e400", u""}};
  for (const TWrite& w : writes) EXPECT_EQ(Utf8(LineHeightOfFactor(w.Factor)), Utf8(w.LineHeight)) << Utf8(w.Factor);

  struct TRead {
    Single Value;
    TMeasureUnit Unit;
    const char* Shown;
  };
  // Plain numbers are divided by 1.2, so 3.0 reads as 2.5; percentages are divided by 100 only, so
  // 150 reads as 1.5. Pixels and em both show 1.0 whatever their value, even 2em. The inputs are
  // single precision, where 1.38 is not exact, so the text has to come out rounded.
  const TRead reads[] = {{1.38f, muNone, "1.15"}, {3.0f, muNone, "2.5"}, {1.2f, muNone, "1.0"},
                         {150.0f, muPercent, "1.5"}, {100.0f, muPercent, "1.0"}, {24.0f, muPX, "1.0"},
                         {2.0f, muEM, "1.0"}};
  for (const TRead& r : reads) EXPECT_EQ(Utf8(LineSpacingFactorText(r.Value, r.Unit)), r.Shown);
}

// The classes are looked up by their names as text, so the spelling matters, including "Contex" in
// the alignment names: the compiler would not notice a mismatch. Five of the nine item classes
// stand in for the rest.
TEST(ParagraphItems, TheShellFindsTheItemsByClassName) {
  for (const char* name : {"THtEditContexAlignLeft", "THtEditContextListStyle", "THtEditContextLineHeight",
                           "THtEditContextClearFormat", "THtEditContextIncreaseIndent"})
    EXPECT_NE(FindEditContextItemClass(Utf8ToUtf16(name)), nullptr) << name;
}

}  // namespace

}  // namespace ht
