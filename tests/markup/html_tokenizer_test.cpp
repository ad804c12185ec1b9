/*
 * Checks the tokenizer that splits markup into tokens, together with the entity tables, the
 * escaping functions and the small character and color tables beside it. Two helpers carry the
 * tokenizer tests: one flattens a token stream into a line of text, the other returns the decoded
 * text of a single run, so that expectations can be plain literals in case tables. One test drives
 * two tokenizers over the same text in step and compares their state after each call. The entity
 * tests check the order of the table first, then lookup by name and by code point, and lastly that
 * the checked-in table equals fresh generator output.
 */
#include "markup/html_tokenizer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/string_parser.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/system_colors.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// The enum value is the index, so the names must stand in the order of THTMLTokenType; a kind
// inserted in the middle needs its name at the same place.
const char* KindName(THTMLTokenType t) {
  static const char* names[] = {"Unknown", "Ident", "Space",   "String",    "TagStart", "TagEnd", "TagClose",
                                "Eq",      "Script", "Style", "Comment", "Directive", "CData",  "Custom"};
  return names[t];
}

// The token stream as "Kind" or "Kind:text" items separated by "|".
std::string Tokens(const String& text, bool xml = false) {
  THTMLTokenizer T(text, xml);
  T.XMLMode = xml;
  std::string out;
  // Text is allowed on each call, even inside a tag; the expected streams show that names there
  // still come out as Ident.
  while (T.NextToken(true)) {
    const auto k = T.Token.CType;
    // Blanks are dropped here, so the stream cases say nothing about them; the state comparison
    // further down does cover them.
    if (k == htSpace) continue;
    if (!out.empty()) out += '|';
    out += KindName(k);
    // Punctuation kinds carry no text. The others get the colon even when the text is empty, which
    // is why an empty comment reads as "Comment:".
    if (k != htTagStart && k != htTagEnd && k != htTagClose && k != htEq) out += ":" + Utf16ToUtf8(T.Token.Name);
  }
  return out;
}

// The decoded text of a whole text run.
String Text(const String& text) {
  THTMLTokenizer T(text, false);
  // Only the first token is read, so a case must form one text run. The checks are EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(T.NextToken(true));
  EXPECT_EQ(T.Token.CType, htString);
  return T.Token.Name;
}

// The cases fix which references may drop the semicolon: amp, nbsp, quot and numeric ones may, lt
// and copy may not and stay as written. Names are case-sensitive. A number beyond U+10FFFF gives
// two blanks, while zero and a surrogate give U+FFFD. In "&#6a5;" the value stops at 6, yet "a5;"
// is consumed with it; in "&#65x" the x is no hex digit and stays in the text.
TEST(HtmlTokenizer, CharacterReferences) {
  struct Case {
    const char16_t* text;
    const char16_t* decoded;
  } cases[] = {
      {u"a &lt; b &amp;&amp; c", u"a < b && c"},
      {u"&gt;&quot;&nbsp;", u">\"\u00A0"},
      {u"&nbsp", u"\u00A0"},
      {u"&nbspx", u"\u00A0x"},
      {u"&ampx", u"&x"},  // a short form without ";" takes only its name
      {u"&amp", u"&"},
      {u"&quotx", u"\"x"},
      {u"&quo", u"&quo"},
      {u"&lt", u"&lt"},
      {u"&copy;", u"\u00A9"},
      {u"&Copy;", u"&Copy;"},
      {u"&copy", u"&copy"},
      {u"&acE;", u"\u223E\u0333"},  // a reference of two code points gives both
      {u"&npart;x", u"\u2202\u0338x"},
      {u"&#65;", u"A"},
      {u"&#x41;", u"A"},
      {u"&#X41;", u"A"},
      {u"&#65x", u"Ax"},
      {u"&#x41", u"A"},
      {u"&#6a5;", u"\u0006"},
      {u"&#x1F600;", u"\U0001F600"},
      {u"&#x110000;", u"  "},
      {u"&#99999999999999999999;", u"  "},
      {u"&#0;", u"\uFFFD"},
      {u"&#xD800;", u"\uFFFD"},
      {u"&#;", u"&#;"},
      {u"&#x;", u"&#x;"},
      {u"&CounterClockwiseContourIntegral;", u"&CounterClockwiseContourIntegral;"},
      {u"&unknown;", u"&unknown;"},
      {u"& b", u"& b"},
      {u"a&", u"a&"},
      {u"&am", u"&am"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.text), c.decoded) << Utf16ToUtf8(c.text);
}

TEST(HtmlTokenizer, ReferencesStayInsideTheirRun) {
  // A reference in text never reaches into the tag after it, one in a quoted value never past the quote.
  EXPECT_EQ(Tokens(u"&#65<b>;"), "String:A|TagStart|Ident:b|TagEnd|String:;");
  // The first value decodes to A because a number needs no semicolon; the second stays "&lt"
  // because that name does.
  EXPECT_EQ(Tokens(u"<a t=\"&#65\" u=\"&lt\">"), "TagStart|Ident:a|Ident:t|Eq|String:A|Ident:u|Eq|String:&lt|TagEnd");
  // The quote comes from decoding and so does not end the value.
  EXPECT_EQ(Tokens(u"<a t='&quot;'>"), "TagStart|Ident:a|Ident:t|Eq|String:\"|TagEnd");
}

// Things to keep when changing raw text: a script body loses its outer blanks, a style body keeps
// them. An unquoted value that begins with a slash arrives as TagClose followed by an Ident, so
// the consumer has to join them. A "<" that starts no tag is text outside XML mode, as in "<3 a".
TEST(HtmlTokenizer, TokenStreams) {
  struct Case {
    const char16_t* text;
    const char* tokens;
  } cases[] = {
      {u"<p class=a>x</p>", "TagStart|Ident:p|Ident:class|Eq|Ident:a|TagEnd|String:x|TagStart|TagClose|Ident:p|TagEnd"},
      {u"<P>", "TagStart|Ident:p|TagEnd"},
      {u"<a b='x\"y'>", "TagStart|Ident:a|Ident:b|Eq|String:x\"y|TagEnd"},
      {u"<a b=\"open", "TagStart|Ident:a|Ident:b|Eq|String:open"},
      {u"<br/>", "TagStart|Ident:br|TagClose|TagEnd"},
      {u"<a href=/x/y.html>", "TagStart|Ident:a|Ident:href|Eq|TagClose|Ident:x/y.html|TagEnd"},
      {u"<script>if (a<b) x();</script>",
       "TagStart|Ident:script|Script:if (a<b) x();|TagStart|TagClose|Ident:script|TagEnd"},
      {u"<script> x </SCRIPT>", "TagStart|Ident:script|Script:x|TagStart|TagClose|Ident:SCRIPT|TagEnd"},
      // The blanks the comment marks held go as well, so that the body reads back as itself.
      {u"<script><!-- x --></script>", "TagStart|Ident:script|Script:x|TagStart|TagClose|Ident:script|TagEnd"},
      {u"<script><!-- x</script>", "TagStart|Ident:script|Script:<!-- x|TagStart|TagClose|Ident:script|TagEnd"},
      {u"<script/>a", "TagStart|Ident:script|TagClose|TagEnd|String:a"},
      {u"<style><!-- p{} --></style>", "TagStart|Ident:style|Style: p{} |TagStart|TagClose|Ident:style|TagEnd"},
      // A removed mark never joins the text around it.
      {u"<style>a<!--b-->c<!--d</style>", "TagStart|Ident:style|Style:a b c d|TagStart|TagClose|Ident:style|TagEnd"},
      {u"<!---->", "Comment:"},
      {u"<!-->", "Comment:"},
      {u"<!-- a -- b -->x", "Comment: a -- b |String:x"},
      {u"<!--abc", "Comment:a"},
      {u"<![CDATA[a]b]]>", "CData:a]b"},
      {u"<![CDATA[a]]]>", "CData:a]"},
      {u"<![CDATA[open", "CData:open"},
      {u"<!DOCTYPE html>", "Custom:DOCTYPE html"},
      {u"<!>x", "Custom:|String:x"},
      {u"<?xml version=\"1.0\"?>", "Directive:xml version=\"1.0\""},
      {u"<?pi>", "Directive:pi"},
      {u"<3 a", "String:<3 a"},
      {u"a<", "String:a|String:<"},
      {u"  \n <b>", "TagStart|Ident:b|TagEnd"},
      {u"<p <b>", "TagStart|Ident:p|TagStart|Ident:b|TagEnd"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << Utf16ToUtf8(c.text);
}

// The first two calls take "<" and "p". The third returns false although the token already says
// htSpace, so a loop on the return value never sees this last blank run.
TEST(HtmlTokenizer, BlanksAtTheEndOfATagEndTheStream) {
  THTMLTokenizer T(u"<p   ", false);
  EXPECT_TRUE(T.NextToken(true));
  EXPECT_TRUE(T.NextToken(true));
  EXPECT_FALSE(T.NextToken(true));  // the blank run reaches the end
  EXPECT_EQ(T.Token.CType, htSpace);
  EXPECT_FALSE(T.NextToken(true));
  EXPECT_TRUE(T.Eof);
}

// ReadName reads a name inside a tag exactly as NextToken(False) does and refuses everything else: two tokenizers
// over the same text, one asking it first at every step and one never, stay alike token by token.
TEST(HtmlTokenizer, NamesReadAsByTheTokenChoice) {
  // Two spellings here matter. The text with embedded zeros needs its explicit length of 10, or it
  // would end at the first zero. Literals are split after \x01 and \x02 because a following "a" or
  // "b" would otherwise be read as another hex digit of the escape.
  const String texts[] = {
      u"<t a=\"1\" b='2'>x",  u"<t a b c>",          u"<t a=1 b=2/>",       u"<t\n\ta=\"1\"\nb >",
      u"<t \"x\" a>",         u"<t a/b=1>",          u"<t a/>",             u"<t /a>",
      u"<t a\x01" u"b c>",         u"<t \u00e9=\"1\">", u"<t \u4e2d=1>",        u"<t a=<b>",
      u"<t a=\"1\"b=\"2\">", u"<t -a .b :c _d #e>", u"<t !a $b ~c>",       String(u"<t a\0b \0c>", 10),
      u"</t a>",               u"<t a=",              u"<t a",               u"<t ",
      u"<t a=\"x",            u"<t><u a>",           u"<t a='1'/ b>",       u"<t\x01" u"a>",
      u"<t a='1'\f\x02" u"b>",     u"<t A=\"1\" B>",     u"<a<b c>",            u"<t a==b>",
      u"<T a>x</T >",          u"<-x>",               u"<:a b>",             u"<.a/>",
      u"<\u00e9t>",            u"<\u4e2d a>",         u"<a0:b-c.d e>",       u"</ t>",
      u"<//t>",                u"<t/>x<u/>",          u"</T\ta>",            u"<_a\u00ff>",
  };
  for (const String& text : texts)
    for (bool xml : {false, true}) {
      THTMLTokenizer general(text, xml), fast(text, xml);
      general.XMLMode = fast.XMLMode = xml;
      // The bound ends the loop even if a tokenizer stopped advancing.
      for (int step = 0; step < 64; ++step) {
        // Taken from one tokenizer and used for both, which holds because the previous step
        // asserted that their InTag is equal.
        const bool allow = !general.InTag;
        std::string a, b;
        try {
          a = general.NextToken(allow) ? "T" : "F";
        } catch (const EHtmlParserException&) {
          // A throw becomes a result like the others, so both tokenizers must fail at the same
          // step and be left in the same state.
          a = "error";
        }
        try {
          // The "||" binds before the "?:". When ReadName refuses, NextToken runs on the same
          // object, so a refusal that had moved the position or changed the token would show in
          // the comparison.
          b = fast.ReadName() || fast.NextToken(allow) ? "T" : "F";
        } catch (const EHtmlParserException&) {
          b = "error";
        }
        // Includes the parser offset, the flags and the last tag besides the token, so that a
        // difference is reported at the step that causes it and not when a later token goes wrong.
        const auto state = [](const THTMLTokenizer& T, const std::string& result) {
          return result + " " + KindName(T.Token.CType) + ":" + Utf16ToUtf8(T.Token.Name) + " " +
                 std::to_string(T.Token.StartPos) + "-" + std::to_string(T.Token.EndPos) + " at " +
                 std::to_string(T.Parser->Offset()) + (T.InTag ? " in" : " out") + (T.Eof ? " eof" : "") +
                 " last " + Utf16ToUtf8(T.LastTag);
        };
        ASSERT_EQ(state(fast, b), state(general, a)) << Utf16ToUtf8(text) << " xml " << xml << " step " << step;
        // The state after the failing call has been compared by now; there is nothing further to
        // read.
        if (a != "T") break;
      }
    }
}

// Positions are zero-based with an exclusive end: "ab" is 0 to 2 and the "<" after it 2 to 3.
TEST(HtmlTokenizer, Positions) {
  THTMLTokenizer T(u"ab<c>", false);
  ASSERT_TRUE(T.NextToken(true));
  EXPECT_EQ(T.Token.StartPos, 0);
  EXPECT_EQ(T.Token.EndPos, 2);
  ASSERT_TRUE(T.NextToken(true));
  EXPECT_EQ(T.Token.StartPos, 2);
  EXPECT_EQ(T.Token.EndPos, 3);
}

TEST(HtmlTokenizer, XmlModeRejectsBadTagNames) {
  const struct {
    const char16_t* text;
    const char16_t* message;
  } cases[] = {
      {u"<3", u"Invalid tag name 3. Line 0 position 1"},
      {u"a\nb\n <=", u"Invalid tag name =. Line 2 position 6"},
      {u"<", u"Invalid tag name . Line 0 position 1"},
  };
  for (const auto& c : cases) {
    try {
      Tokens(c.text, true);
      ADD_FAILURE() << "no exception for " << Utf16ToUtf8(c.text);
    } catch (const EHtmlParserException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Far into a large document, after the text behind the tokenizer was given back, the line is still counted whole.
  String big;
  for (int i = 0; i < 100000; ++i) big += u"<r a=\"1\">text</r>\n";
  big += u" <=";
  try {
    Tokens(big, true);
    ADD_FAILURE() << "no exception for a bad name after 100000 lines";
  } catch (const EHtmlParserException& e) {
    EXPECT_EQ(e.Message(), u"Invalid tag name =. Line 100000 position " + IntToStr(Integer(big.size()) - 1));
  }
  // XML keeps script bodies as markup and the case of names.
  EXPECT_EQ(Tokens(u"<Script>a</Script>", true), "TagStart|Ident:Script|TagEnd|String:a|TagStart|TagClose|Ident:Script|TagEnd");
}

TEST(HtmlTokenizer, HostileInputEnds) {
  // Many comment marks in a style body, many references, an endless tag: each is read once to the end.
  String style = u"<style>";
  for (int i = 0; i < 20000; ++i) style += u"<!--a-->";
  // The body keeps 20000 letters. Each "--><!--" between two of them shrinks to one blank and the
  // outer marks leave none, hence 19999 blanks.
  EXPECT_EQ(Tokens(style).size(), std::string("TagStart|Ident:style|Style:").size() + 20000 + 19999);
  String refs;
  for (int i = 0; i < 20000; ++i) refs += u"&#x1F600;&amp";
  // Each round gives three UTF-16 units, a surrogate pair and "&", so 20000 rounds give 60000.
  EXPECT_EQ(Text(refs).size(), 60000u);
  // The length is explicit because the text contains zeros. Only termination with some output is
  // checked, not the tokens.
  String nul(u"<a\0b c\0=\0\0>\0", 12);
  EXPECT_FALSE(Tokens(nul).empty());
}

// ---- Tables -----------------------------------------------------------------------------------------------------

TEST(HtmlEntities, TableOrderAndLookups) {
  const auto& table = HtmlEntities();
  ASSERT_EQ(table.size(), 2125u);
  for (size_t i = 1; i < table.size(); ++i) {
    // Names are ordered without regard to case, and ties are broken by the exact comparison, so
    // "Aacute" stands before "aacute". The order is strict, which also rules out duplicate names.
    const Integer byText = CompareText(table[i - 1].Name, table[i].Name);
    EXPECT_TRUE(byText < 0 || (byText == 0 && CompareStr(table[i - 1].Name, table[i].Name) < 0))
        << Utf16ToUtf8(table[i - 1].Name) << " " << Utf16ToUtf8(table[i].Name);
  }
  EXPECT_EQ(table.front().Name, u"Aacute");
  EXPECT_EQ(table[1].Name, u"aacute");
  // FindEntity takes a pointer and a length, and gives 0 for an unknown name. The name excludes
  // the semicolon.
  auto find = [](const String& s) { return EntityDictionary->FindEntity(s.data(), static_cast<Integer>(s.size())); };
  EXPECT_EQ(find(u"copy"), 0xA9u);
  EXPECT_EQ(find(u"Copy"), 0u);
  EXPECT_EQ(find(u"acE"), 0x223Eu);
  EXPECT_EQ(find(u"fjlig"), u'f');  // two code points: the first (the reader adds the second)
  EXPECT_EQ(find(u"copy;"), 0u);
  EXPECT_EQ(find(u""), 0u);
  // Names that differ only in case must each find their own value, not that of a neighbour.
  for (const auto& e : table) ASSERT_EQ(find(e.Name), e.Value) << Utf16ToUtf8(e.Name);
}

TEST(HtmlEntities, ReverseLookupTakesTheFirstName) {
  // Both "ac" and "acE" begin with U+223E; "ac" comes first in the table and wins.
  EXPECT_EQ(EntityReverseDictionary->FindEntity(0x223E)->Name, u"ac");
  PHtmlEntity first = nullptr;
  for (const auto& e : HtmlEntities())
    if (e.Value == 0x2233) {
      first = &e;
      break;
    }
  ASSERT_NE(first, nullptr);
  // Compares pointers: the reverse lookup must hand out the table's own entry, and the first one
  // with that value.
  EXPECT_EQ(EntityReverseDictionary->FindEntity(0x2233), first);
  // Characters of these blocks have no reverse entry even where the table has a name for them, so
  // callers must expect null.
  EXPECT_EQ(EntityReverseDictionary->FindEntity(0xE9), nullptr);    // Latin-1
  EXPECT_EQ(EntityReverseDictionary->FindEntity(0x3B1), nullptr);   // Greek
  EXPECT_EQ(EntityReverseDictionary->FindEntity(0x2014), nullptr);  // general punctuation
  EXPECT_EQ(EntityReverseDictionary->FindEntity(0x2660)->Name, u"spades");
}

// The checked-in table is what the generator makes from the standard library's list.
TEST(HtmlEntities, GeneratedTableIsCurrent) {
  // The data folder's path is absolute; __FILE__ may be relative when the compiler cache rewrites paths.
  const std::string root = std::string(TAMBERLOOK_TEST_DATA) + "/../..";
  // The generator writes to the temporary folder, so the checked-in table is left alone.
  const std::string out = testing::TempDir() + "html_entities_check.inc";
  const std::string cmd = "python3 '" + root + "/tools/gen_entities.py' '" + out + "' 2>/dev/null";
  const int rc = std::system(cmd.c_str());
  // Status 127 is the shell's "command not found": only a missing interpreter skips the test,
  // while a failing script still fails it.
  if (rc != 0 && WIFEXITED(rc) && WEXITSTATUS(rc) == 127) GTEST_SKIP() << "python3 not available";
  ASSERT_EQ(rc, 0);
  // Reads in binary for a byte-for-byte comparison. A file that cannot be opened reads as an empty
  // string.
  auto slurp = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  };
  const std::string generated = slurp(out);
  std::remove(out.c_str());
  // Without this check, two unreadable files would compare as equal.
  EXPECT_FALSE(generated.empty());
  EXPECT_EQ(generated, slurp(root + "/src/markup/html_entities.inc"));
}

// HTML and XML output differ only for U+00A0, since XML does not predefine the name nbsp.
// Apostrophes, carriage returns and the other non-ASCII characters pass unchanged; tab and line
// feed become numeric references.
TEST(HtmlEscape, EscapeHtmlAndXml) {
  struct Case {
    const char16_t* text;
    const char16_t* html;
    const char16_t* xml;
  } cases[] = {
      {u"", u"", u""},
      {u"plain 'text'\r", u"plain 'text'\r", u"plain 'text'\r"},
      {u"a\"b", u"a&quot;b", u"a&quot;b"},
      {u"<&>", u"&lt;&amp;&gt;", u"&lt;&amp;&gt;"},
      {u"\u00A0", u"&nbsp;", u"&#160;"},
      {u"\t\n", u"&#9;&#xA;", u"&#9;&#xA;"},
      {u"\u0100\u20AC", u"\u0100\u20AC", u"\u0100\u20AC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeHTML(c.text), c.html) << Utf16ToUtf8(c.text);
    EXPECT_EQ(EscapeXML(c.text), c.xml) << Utf16ToUtf8(c.text);
  }
  // The length of 2 keeps the leading zero in the string, and it is written as a reference.
  EXPECT_EQ(EscapeHTML(String(u"\0x", 2)), u"&#0;x");
  EXPECT_EQ(EscapeHTML(u"a<b", 3), u"a&lt;b");
  EXPECT_EQ(EscapeHTML(u"a<b", 1), u"a&lt;b");  // a wrong length from the caller still gives the whole text
}

// The values fix this table's own classes, which are not those of Unicode: U+4E00 is neutral here.
// Pairs such as U+2000 and U+2001 sit on either side of a range limit.
TEST(HtmlTables, BidiAndMarks) {
  struct Case {
    Char c;
    THtTextRunBidi bidi;
  } cases[] = {
      {u' ', bdNeutral},  {u'5', bdWeakLRT}, {u'a', bdLTR},     {u'Z', bdLTR},    {u'~', bdNeutral},
      {0x00E9, bdLTR},    {0x05D0, bdRTL},   {0xFE8D, bdRTL},   {0x4E00, bdNeutral}, {0x0700, bdLTR},
      {0x0750, bdRTL},    {0x2000, bdLTR},   {0x2001, bdNeutral}, {0xFB1D, bdRTL},
  };
  for (const auto& c : cases) EXPECT_EQ(BidiCharClass(c.c), c.bidi) << int(c.c);
  EXPECT_EQ(EnumName(bdWeakLRT), u"bdWeakLRT");
  EXPECT_EQ(EnumCount<THtTextRunBidi>(), 4);
  EXPECT_TRUE(IsArabicMark(0x64B));
  EXPECT_TRUE(IsArabicMark(0x653));
  // The marks end at U+0653, so this is the first code point past the range.
  EXPECT_FALSE(IsArabicMark(0x654));
}

TEST(HtmlTables, DefaultThemeColorSwapsRedAndBlue) {
  for (Integer i : {COLOR_HIGHLIGHT, COLOR_WINDOW, COLOR_BTNFACE}) {
    const Cardinal sys = GetSysColor(i);
    // A system color holds red in its lowest byte, the theme color holds blue there, with the top
    // byte set to opaque. For example 0x112233 becomes 0xFF332211.
    EXPECT_EQ(DefaultThemeColor(i), 0xFF000000u | (sys & 0xFF) << 16 | (sys & 0xFF00) | (sys >> 16 & 0xFF));
  }
}

}  // namespace
}  // namespace ht
