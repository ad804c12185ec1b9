/*
 * Checks how list tables, overrides and paragraph words turn into nested HTML lists. A paragraph's
 * \ls number leads to an override, the override to a list, and \ilvl picks the level that gives
 * the marker type. Most tests append paragraphs to the shared tables in kLists, which leaves the
 * outer group open, so each document has to add its own closing brace.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/dictionary.h"
#include "rtf/rtf_test_helpers.h"

namespace ht {
namespace {

using namespace rtf_test;

// A list table with list 1 (bullets, then decimal) and list 2 (upper-roman), overrides 1 and 2 for them, override 3
// for a missing list and override 4 for a list without levels.
const std::u16string kLists =
    u"{\\rtf1{\\*\\listtable{\\list\\listtemplateid9{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}}"
    u"{\\listlevel\\levelnfc0{\\leveltext \\'02\\'01.;}{\\levelnumbers \\'01;}}{\\listname A;}\\listid1}"
    u"{\\list{\\listlevel\\levelnfcn1}\\listid2}{\\list{\\listlevel\\levelnfc4}\\listid1}{\\list\\listid5}}"
    u"{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}{\\listoverride\\listid2\\ls2}"
    u"{\\listoverride\\listid2\\ls1}{\\listoverride\\listid77\\ls3}{\\listoverride\\listid5\\ls4}}";

// Extra follows the type inside the same style attribute.
std::string Ul(const std::string& Type, const std::string& Extra = "") {
  return "<ul class=\"MsoNormal\" style=\"list-style-type: " + Type + ";" + Extra + "\">";
}
// Close is false for an item that holds a nested list, since its end tag cannot come before that
// list.
std::string Li(const std::string& Style, const std::string& Html, bool Close = true) {
  return "<li class=\"MsoNormal\" style=\"" + Style + "\">" + Html + (Close ? "</li>" : "");
}

// The decimal list opens inside item "one". On the way back only the inner list's end tag is
// written before the next item; HTML lets the end tag of an item be left out there.
TEST(RTFLists, NestedLevelsOpenAndCloseTheirLists) {
  const std::u16string doc = kLists +
                             u"\\pard\\ls1\\ilvl0 one\\par\\pard\\ls1\\ilvl1 two\\par\\pard\\ls1\\ilvl0 three\\par"
                             u"\\pard plain\\par}";
  EXPECT_EQ(Paras(doc), Ul("disk") + Li("", "one", false) + Ul("decimal") + Li("", "two") + "</ul>" +
                            Li("", "three") + "</ul>" + P("", "plain"));
}

TEST(RTFLists, IndentsMergeAndAZeroMarginDropsThePadding) {
  // The two indents are added into one margin: (720 - 360) / 15 = 24px, then (360 - 360) / 15 =
  // 0px. The second item's zero does not touch the padding, because the list was already opened by
  // the first.
  EXPECT_EQ(Paras(kLists + u"\\pard\\ls2\\fi-360\\li720 a\\par\\pard\\ls2\\fi-360\\li360 b\\par}"),
            Ul("upper-roman") + Li("margin-left:24px;", "a") + Li("margin-left:0px;", "b") + "</ul>");
  // Here the item that opens the list has a margin of zero, so the list gets the padding rule. An
  // item without any \li gets neither margin nor rule.
  EXPECT_EQ(Paras(kLists + u"\\pard\\ls2\\li0 a\\par}"),
            Ul("upper-roman", "padding-left:0;") + Li("margin-left:0px;", "a") + "</ul>");
}

// What follows decides: a later item of the same list keeps b inside it, while the closing
// paragraph of the nested test, with no item after it, lands outside.
TEST(RTFLists, OrdinaryParagraphsBetweenItemsStayInTheList) {
  EXPECT_EQ(Paras(kLists + u"\\pard\\ls2 a\\par\\pard b\\par\\pard\\ls2 c\\par}"),
            Ul("upper-roman") + Li("", "a") + P("", "b") + Li("", "c") + "</ul>");
}

TEST(RTFLists, AnotherListEndsTheFirst) {
  EXPECT_EQ(Paras(kLists + u"\\pard\\ls1 a\\par\\pard\\ls2 b\\par\\pard\\ls1 c\\par}"),
            Ul("disk") + Li("", "a") + "</ul>" + Ul("upper-roman") + Li("", "b") + "</ul>" + Ul("disk") +
                Li("", "c") + "</ul>");
}

// Three breaks in the chain: \ls5 has no override, \ls3 names list 77, which does not exist, and
// \ls4 names a list without levels.
TEST(RTFLists, MissingOverridesListsAndLevelsGiveOrdinaryParagraphs) {
  EXPECT_EQ(Paras(kLists + u"\\pard\\ls5 a\\par\\pard\\ls3 b\\par\\pard\\ls4 c\\par}"),
            P("", "a") + P("", "b") + P("", "c"));
}

// List 1 has two levels, so \ilvl3 takes the last one, decimal. Item c, at level 1, becomes a
// neighbour of b in that list.
TEST(RTFLists, AJumpOfSeveralLevelsClosesWhatItOpened) {
  // Levels 0, 3, 1: one list opened for level 3, so one closed on the way back, and two at the end.
  EXPECT_EQ(Paras(kLists + u"\\pard\\ls1\\ilvl0 a\\par\\pard\\ls1\\ilvl3 b\\par\\pard\\ls1\\ilvl1 c\\par}"),
            Ul("disk") + Li("", "a", false) + Ul("decimal") + Li("", "b") + Li("", "c") + "</ul></li></ul>");
  // A huge level number writes no more than the levels opened.
  EXPECT_EQ(Paras(kLists + u"\\pard\\ls1\\ilvl2000000000 a\\par\\pard\\ls1\\ilvl0 b\\par}"),
            Ul("disk") + Li("", "a") + Li("", "b") + "</ul>");
}

TEST(RTFLists, CSSListTypes) {
  const std::pair<Integer, const char16_t*> cases[] = {
      {0, u"decimal"},      {5, u"decimal"},     {18, u"decimal"},     {57, u"decimal"},     {1, u"upper-roman"},
      {2, u"lower-roman"},  {3, u"upper-alpha"}, {6, u"upper-alpha"},  {7, u"upper-alpha"},  {22, u"upper-alpha"},
      {59, u"upper-alpha"}, {61, u"upper-alpha"}, {4, u"lower-alpha"}, {58, u"lower-alpha"}, {60, u"lower-alpha"},
      {23, u"disk"},        {255, u"none"},      {-1, u"none"},        {8, u"none"}};
  // No parser is needed, as the type alone decides. Numbers without a mapping, such as 8 and -1,
  // give none, like 255.
  for (auto [type, css] : cases) {
    TRTFPara p;
    p.ListStartType = type;
    EXPECT_EQ(p.CSSListType(), css) << type;
  }
}

TEST(RTFLists, TheFirstListAndOverrideOfAnIdStay) {
  TRTFParser parser(kLists + u"}");
  parser.Parse();
  // Four lists are defined, but two share the id 1.
  EXPECT_EQ(parser.ListTable->Count(), 3);
  auto* list = static_cast<TRTFListStyle*>(parser.ListTable->ObjectOf(1));
  ASSERT_TRUE(list);
  // The template id shows that the first definition was kept; the second one has none.
  EXPECT_EQ(list->ListTemplateID, 9);
  ASSERT_EQ(list->Levels.size(), 2u);
  EXPECT_EQ(list->Level(7)->ListStyleType, 0) << "beyond the levels: the last";
  auto* over = static_cast<TRTFListOverride*>(parser.ListOverrideTable->ObjectOf(1));
  ASSERT_TRUE(over);
  // The override points to the very object in the list table, so the two tables must be used
  // together.
  EXPECT_EQ(over->Style, list);
  // An override for a missing list is still stored, with a null Style that its users have to
  // check.
  EXPECT_EQ(static_cast<TRTFListOverride*>(parser.ListOverrideTable->ObjectOf(3))->Style, nullptr);
}

// The list text is met before the cell's own text and has to land inside the cell's paragraph, in
// a span of its own, not ahead of the table. The cell is 1500 / 15 = 100 pixels wide.
TEST(RTFLists, ListTextWaitsForATableCell) {
  EXPECT_EQ(Paras(u"{\\rtf1\\trowd\\cellx1500\\pard\\intbl{\\listtext 1.}a\\cell\\row}"),
            "<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ><tr><td width=\"100\">" +
                P("", "<span style=\"\">1.</span>a") + "</td></tr></table>");
}

}  // namespace
}  // namespace ht
