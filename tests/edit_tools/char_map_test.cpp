// The character map's table without a display: its rows of 21 cells in ascending code points above 32, the
// tooltip below the cell in the first four rows and above it from the fifth, a font name that cannot break the
// sheet around it; the symbol item's markup for the whole code point; the dialogs' JSON answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_tools/char_map.h"
#include "edit_tools/insert_dialog_items.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/form_answer.h"

namespace ht {

namespace {

// Checks text that is made without a window: the character map's table and style sheet, a symbol's
// span, and JSON answers read and written back. The map's layout test reads the generated markup
// back through Rows into a grid of class and code point pairs, so it can check order and position.
// The other tests compare literal text or parsed values. Each test builds its own objects, so none
// depends on another having run.
struct TCell {
  std::string Class;
  long long CodePoint = 0;
};

// The table's rows as its markup states them.
std::vector<std::vector<TCell>> Rows(const String& Html) {
  const std::string h = Utf16ToUtf8(Html);
  std::vector<std::vector<TCell>> rows;
  // Each pass ends by searching on from the row's closing tag. Without one, end is npos: the cells
  // run to the end of the text and the next search finds nothing.
  for (size_t i = h.find("<tr>"); i != std::string::npos;) {
    const size_t end = h.find("</tr>", i);
    rows.emplace_back();
    for (size_t c = h.find("<div class=\"", i); c != std::string::npos && c < end; c = h.find("<div class=\"", c + 1)) {
      TCell cell;
      const size_t q = h.find('"', c + 12);
      cell.Class = h.substr(c + 12, q - c - 12);
      const size_t ref = h.find("data-xhint=\"&#", q);
      // Skips the 14 characters through "&#"; stoll then stops at the first character that is not
      // a digit, so "33;" gives 33.
      cell.CodePoint = std::stoll(h.substr(ref + 14, 12));
      // The cell shows the same reference it names.
      EXPECT_EQ(h.compare(h.find("\">", ref) + 2, 2, "&#"), 0);
      rows.back().push_back(cell);
    }
    i = h.find("<tr>", end);
  }
  return rows;
}

TEST(CharMap, RowsOf21AscendingAbove32WithTooltipsAboveFromTheFifthRow) {
  for (const char16_t* font : {u"Symbol", u"DejaVu Sans", u"Droid Sans Fallback"}) {
    SCOPED_TRACE(Utf16ToUtf8(font));
    THtCharMap map;
    const String html = map.GenerateMapHTML(font);
    EXPECT_EQ(map.SymbolFont, font);
    EXPECT_EQ(html.rfind(u"</tr></table>"), html.size() - 13);
    const auto rows = Rows(html);
    ASSERT_GT(rows.size(), 5u);
    // Carried across rows, so the order must also hold from one row's last cell to the next row's
    // first. A repeated code point fails too.
    long long last = 32;
    for (size_t r = 0; r < rows.size(); ++r) {
      // The last row may be short, but the next check keeps it from being empty when the
      // characters divide evenly by 21.
      if (r + 1 < rows.size()) EXPECT_EQ(rows[r].size(), 21u) << "row " << r + 1;
      EXPECT_FALSE(rows[r].empty());
      for (const TCell& c : rows[r]) {
        EXPECT_GT(c.CodePoint, last);
        last = c.CodePoint;
        EXPECT_EQ(c.Class, r < 4 ? "xhint--bottom" : "xhint--top") << "row " << r + 1;
      }
    }
  }
}

TEST(CharMap, TheTableNamesItsFontAndNoNameBreaksTheSheet) {
  struct TCase {
    const char16_t* Font;
    const char16_t* Start;
  };
  // A CSS hex escape ends at the space after it. Without that space, the "b" of "break" would be
  // read as another hex digit of \a. The "<" is escaped because an HTML parser ends the sheet at
  // "</style" even inside a quoted string.
  const TCase cases[] = {
      {u"Symbol", u"<style>.x {font-family: 'Symbol'}</style> <table><tr>"},
      {u"a'b", u"<style>.x {font-family: 'a\\'b'}</style> <table><tr>"},
      {u"x</style><script>", u"<style>.x {font-family: 'x\\3c /style>\\3c script>'}</style> <table><tr>"},
      {u"line\nbreak", u"<style>.x {font-family: 'line\\a break'}</style> <table><tr>"},
  };
  for (const TCase& c : cases) {
    THtCharMap map;
    const String html = map.GenerateMapHTML(c.Font);
    EXPECT_EQ(html.substr(0, String(c.Start).size()), c.Start) << Utf16ToUtf8(c.Font);
  }
}

TEST(CharMap, TheStyleKeepsItsRulesInOrderWithTheDoubledRule) {
  const String s = CharMapStyle();
  const std::vector<const char16_t*> order = {
      u"body {", u"table {", u"td {", u"td div {", u"td div:hover {", u".xhint, [data-xhint] {",
      u".xxhint:before,", u".xhint:hover:before,", u".xhint:before, [data-xhint]:before {",
      u".xhint:after, [data-xhint]:after {", u".xhint--top:before {", u".xhint--bottom:before {border-bottom",
      u".xhint--top:after {", u".xhint--top:before, .xhint--top:after {", u".xhint--top:hover:after,",
      u".xhint--bottom:before {margin-top", u".xhint--bottom:after {", u".xhint--bottom:before, .xhint--bottom:after {",
      u".xhint--bottom:hover:after,"};
  size_t at = 0;
  for (const char16_t* rule : order) {
    const size_t found = s.find(rule, at);
    ASSERT_NE(found, String::npos) << Utf16ToUtf8(rule);
    // The next search starts past this match, so a rule that moved ahead of its predecessor is not
    // found. Order matters because the later of two equally specific CSS rules wins.
    at = found + 1;
  }
  // The combined rule ".xhint--bottom:before, .xhint--bottom:after {" does not count, since a
  // comma follows its first selector.
  size_t doubled = 0;
  for (size_t i = s.find(u".xhint--bottom:before {"); i != String::npos; i = s.find(u".xhint--bottom:before {", i + 1))
    ++doubled;
  EXPECT_EQ(doubled, 2u);
}

TEST(SymbolItem, WritesTheWholeCodePointAndAQuotedFont) {
  struct TCase {
    String Symbol;
    const char16_t* Font;
    const char16_t* Markup;
  };
  String beyond;
  // Above 0xFFFF the character takes two UTF-16 units, yet the markup must hold one reference:
  // 0x1D400 is 119808.
  AppendCodePoint(beyond, 0x1D400);
  // A name with only an apostrophe is put in double quotes, written as &quot; inside the
  // attribute. With both kinds of quote it stays in single quotes and the apostrophe gets a
  // backslash.
  const TCase cases[] = {
      {u"\u2126", u"Symbol", u"<span style=\"font-family: 'Symbol';\">&#8486;</span>"},
      {beyond, u"DejaVu Sans", u"<span style=\"font-family: 'DejaVu Sans';\">&#119808;</span>"},
      {u"A", u"a\"b'<c>&", u"<span style=\"font-family: 'a&quot;b\\'&lt;c&gt;&amp;';\">&#65;</span>"},
      {u"A", u"Kid's Hand", u"<span style=\"font-family: &quot;Kid's Hand&quot;;\">&#65;</span>"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Utf16ToUtf8(SymbolMarkup(c.Symbol, c.Font)), Utf16ToUtf8(c.Markup));
  EXPECT_EQ(SymbolMarkup(String(), u"Symbol"), String());
}

TEST(FormAnswer, ReadsFlatObjectsAndRefusesEverythingElse) {
  TFormAnswer a;
  ASSERT_TRUE(ParseFormAnswer(u" {\"font\": \"Sym\\\"bol\", \"char\": 8486, \"EmbedBox\": true, \"x\": false} ", a));
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(FindFormAnswer(a, u"font")->Text, u"Sym\"bol");
  EXPECT_EQ(FindFormAnswer(a, u"char")->Number, 8486);
  EXPECT_TRUE(FindFormAnswer(a, u"EmbedBox")->Flag);
  EXPECT_EQ(FindFormAnswer(a, u"x")->Kind, TFormAnswerValue::akBoolean);
  EXPECT_EQ(FindFormAnswer(a, u"y"), nullptr);
  TFormAnswer back;
  ASSERT_TRUE(ParseFormAnswer(FormAnswerJSON(a), back));
  EXPECT_EQ(FormAnswerJSON(back), FormAnswerJSON(a));
  // The answer still holds four values here, so parsing an empty object must also clear what was
  // there.
  ASSERT_TRUE(ParseFormAnswer(u"{}", a));
  EXPECT_TRUE(a.empty());
  // Several of these are valid JSON but no flat answer: an array, a null, a nested object and a
  // repeated name. 1e999 is well formed but beyond the range of a double.
  for (const char16_t* bad : {u"", u"[]", u"{", u"{\"a\":}", u"{\"a\":null}", u"{\"a\":{}}", u"{\"a\":1,\"a\":2}",
                              u"{\"a\":1}x", u"{\"a\":1e999}", u"{\"a\":\"\n\"}", u"{a:1}", u"{\"a\":+1}",
                              u"{\"a\":\"\\q\"}", u"{\"a\":1,}"})
    EXPECT_FALSE(ParseFormAnswer(bad, a)) << Utf16ToUtf8(bad);
}

}  // namespace

}  // namespace ht
