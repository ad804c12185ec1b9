#include "markup/html_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "base/files.h"
#include "base/string_parser.h"
#include "markup/attributes.h"
#include "markup/node.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

bool HasUpper(StringView s) {
  for (Char c : s)
    if (c >= u'A' && c <= u'Z') return true;
  return false;
}

// One item as text: "<tag a=v ...>" ("/>" when closed, "</tag>" for an end tag), "T:text", "C:comment",
// "S:body" (script), "Y:body" (style), "V:body" (a closed script or style element delivered without its body),
// "D:directive", "X:cdata", "!:declaration".
std::string Item(const THtmlParser& HP) {
  switch (HP.TagType) {
    case htString: return "T:" + Utf16ToUtf8(HP.Value);
    case htComment: return "C:" + Utf16ToUtf8(HP.Value);
    case htDirective: return "D:" + Utf16ToUtf8(HP.Value);
    case htCData: return "X:" + Utf16ToUtf8(HP.Value);
    case htCustom: return "!:" + Utf16ToUtf8(HP.Value);
    default: break;
  }
  std::string s = HP.IsCloseTag ? "</" : "<";
  s += Utf16ToUtf8(HP.Tag);
  if (HP.Attributes)
    for (const auto& a : *HP.Attributes) s += " " + Utf16ToUtf8(a.Name.Str()) + "=" + Utf16ToUtf8(a.Value);
  s += HP.TagClosed ? "/>" : ">";
  if (HP.TagType == htScript) s += "S:" + Utf16ToUtf8(HP.Value);
  if (HP.TagType == htStyle) s += "Y:" + Utf16ToUtf8(HP.Value);
  if (HP.TagType == htIdent && HP.TagClosed && (HP.Tag == u"style" || HP.Tag == u"script"))
    s += "V:" + Utf16ToUtf8(HP.Value);
  return s;
}

std::string Items(const String& text, bool xml = false) {
  THtmlParser HP(text, xml);
  if (xml) HP.SetCaseSensitive(true);
  std::string out;
  while (HP.NextItem()) {
    if (!out.empty()) out += " | ";
    out += Item(HP);
  }
  return out;
}

TEST(HtmlParser, Items) {
  struct Case {
    const char16_t* text;
    const char* items;
  } cases[] = {
      {u"<p class=a b=c>", "<p b=c class=a>"},
      {u"<P CLASS=A>x</P>", "<p class=A> | T:x | </p>"},
      {u"<input checked>", "<input checked=checked>"},
      {u"<a href=/x/y.html>", "<a href=/x/y.html>"},
      {u"<a href=p?a=1&b=2>", "<a href=p?a=1&b=2>"},
      {u"<a b=c=d>", "<a b=c=d>"},
      {u"<a b=1 b=2>", "<a b=1>"},
      {u"<a b=1 b>", "<a b=b>"},
      {u"<a b=>", "<a>"},
      {u"<a b=/>", "<a>"},
      {u"<a b = \"1\"c='2'>", "<a b=1 c=2>"},
      {u"<a title='x \"y\" &amp; z'>", "<a title=x \"y\" & z>"},
      {u"<a b=<!--c-->d>", "<a b=d>"},
      {u"<br/>", "<br/>"},
      {u"<br />", "<br/>"},
      {u"</div class=x>", "</div>"},
      // An end tag's quoted values are values: their ">" ends nothing, their markup stays inside.
      {u"<p>a</p title=\"<img src=x>\">z", "<p> | T:a | </p> | T:z"},
      {u"</p title = 'x>y' b=\"<i>\">z", "</p> | T:z"},
      {u"<p <b>", "<p> | <b>"},
      {u"<p class=a", ""},
      {u"x<p class=a", "T:x"},
      {u"<STYLE>p{}</STYLE>", "<style/>Y:p{}"},
      // A body collected from ordinary tokens is still a raw body.
      {u"<i>x<style a=/b>p{}<b></style>y", "<i> | T:x | <style a=/b/>Y:p{} | T:y"},
      {u"<script a=/>body</script>x", "<script/>S:body | T:x"},
      {u"<script/>x", "<script/>V: | T:x"},
      {u"<script src=a.js></script><p>", "<script src=a.js/>S: | <p>"},
      {u"</style>abc<p>", "</style> | T:abc | <p>"},  // a stray end tag swallows nothing
      {u"</>x", "T:x"},
      {u"</ x>y", "T:y"},
      {u"<p>a<!--c-->b</p>", "<p> | T:a | C:c | T:b | </p>"},
      {u"<!DOCTYPE html><?php x ?><![CDATA[d]]>", "!:DOCTYPE html | D:php x  | X:d"},
      {u"a &lt; b", "T:a < b"},
      {u"<a averyveryverylongattributename=1 x=2>", "<a averyveryverylongattributename=1 x=2>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Items(c.text), c.items) << Utf16ToUtf8(c.text);
}

TEST(HtmlParser, InternsNames) {
  THtmlParser HP(u"<div a=1><DIV A=2>", false);
  ASSERT_TRUE(HP.NextItem());
  ASSERT_NE(HP.TagRec, nullptr);
  const THtStringRec* first = HP.TagRec;
  EXPECT_EQ(first->Value, u"div");
  EXPECT_EQ(first->Hash, RSHash(u"div"));
  ASSERT_TRUE(HP.NextItem());
  EXPECT_EQ(HP.TagRec, first);
  EXPECT_EQ(HP.Attributes->GetAttribute(u"a"), u"2");
  EXPECT_EQ(HP.TagList->Count(), 2);  // "*" and "div"
  EXPECT_EQ(HP.AttrList->Count(), 1);
  EXPECT_FALSE(HP.NextItem());
}

TEST(HtmlParser, TagNamesAndTakenAttributes) {
  THtmlParser HP(u"<a x=1 y=2 z=3 w=4 v=5><b></b><DIV q=1><div>", false);
  ASSERT_TRUE(HP.NextItem());
  EXPECT_TRUE(HP.TagName().SameRecord(THtName(u"a")));
  std::unique_ptr<THtAttributes> taken = HP.TakeAttributes();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Count(), 5);
  EXPECT_EQ(taken->Capacity(), 5);  // a node keeps no spare room
  EXPECT_EQ(taken->GetAttribute(u"z"), u"3");
  EXPECT_EQ(HP.Attributes, nullptr);

  // An item without attributes offers none, although the parser keeps storage from the tag before.
  ASSERT_TRUE(HP.NextItem());
  EXPECT_EQ(HP.Attributes, nullptr);
  EXPECT_EQ(HP.TakeAttributes(), nullptr);
  ASSERT_TRUE(HP.NextItem());  // </b>
  EXPECT_EQ(HP.TagName().Str(), u"b");

  // A tag written in capitals names the same element as the lower-case tag after it.
  ASSERT_TRUE(HP.NextItem());
  const THtName lowered = HP.TagName();
  EXPECT_EQ(lowered.Str(), u"div");
  EXPECT_EQ(HP.TakeAttributes()->GetAttribute(u"q"), u"1");
  ASSERT_TRUE(HP.NextItem());
  EXPECT_TRUE(HP.TagName().SameRecord(lowered));
  EXPECT_EQ(HP.TagName().LowerHash(), LowerNameHash(u"div"));
  EXPECT_FALSE(taken->CaseSensitive);
}

TEST(HtmlParser, RepeatAndPositions) {
  THtmlParser HP(u"ab<i>", false);
  ASSERT_TRUE(HP.NextItem());
  EXPECT_EQ(HP.Value, u"ab");
  EXPECT_EQ(HP.StartPos, 0);
  HP.RepeatCurrent = true;
  ASSERT_TRUE(HP.NextItem());
  EXPECT_EQ(HP.Value, u"ab");
  ASSERT_TRUE(HP.NextItem());
  EXPECT_EQ(HP.Tag, u"i");
  EXPECT_EQ(HP.StartPos, 4);
  EXPECT_FALSE(HP.NextItem());
}

TEST(HtmlParser, CaseSensitiveKeepsNames) {
  THtmlParser HP(u"<Svg viewBox=1>", false);
  HP.SetCaseSensitive(true);
  ASSERT_TRUE(HP.NextItem());
  EXPECT_EQ(HP.Tag, u"Svg");
  EXPECT_EQ(HP.Attributes->GetAttribute(u"viewBox"), u"1");
}

TEST(HtmlParser, XmlMode) {
  EXPECT_EQ(Items(u"<a B='1'><b/><script>x<y/></script></a>", true),
            "<a B=1> | <b/> | <script> | T:x | <y/> | </script> | </a>");
  const struct {
    const char16_t* text;
    const char16_t* message;
  } errors[] = {
      {u"<a b=c/>", u"Attribute b value expected but c found. Line 0 position 7"},
      {u"<a\nb=>", u"Attribute b value expected but > found. Line 1 position 7"},
      {u"<a><1/></a>", u"Invalid tag name 1. Line 0 position 4"},
  };
  for (const auto& e : errors) {
    try {
      Items(e.text, true);
      ADD_FAILURE() << "no exception for " << Utf16ToUtf8(e.text);
    } catch (const EHtmlParserException& x) {
      EXPECT_EQ(x.Message(), e.message);
    }
  }
}

// name="value" right after the name is read on a short path; blanks around the "=" take the general one. Both must
// give the same items (or both fail) for every kind of value and whatever follows it, in both modes.
TEST(HtmlParser, QuotedValuesReadAlikeWithOrWithoutBlanksAroundTheEquals) {
  const auto itemsOrError = [](const String& text, bool xml) {
    try {
      return Items(text, xml);
    } catch (const EHtmlParserException&) {
      return std::string("error");
    }
  };
  const struct {
    String name, quoted, rest;
  } cases[] = {
      {u"a", u"\"v\"", u">x"},
      {u"a", u"''", u"/>"},
      {u"a", u"'x \"y\" &amp; z &#x1F600; &bogus;'", u">"},
      {u"a", String(u"\"n\0l\"", 5), u">"},  // a NUL in the value
      {u"a", u"\"1\"", u"b='2'>"},           // the next attribute without a blank
      {u"a", u"\"<b>\"", u"></t>"},          // markup inside the value
      {u"a", u"\"v\"", u"<p>"},              // a new tag before this one's end
      {u"a", u"\"v\"", u" a='w' a>"},        // repeated names
      {u"A", u"\"V\"", u">"},
      {u"x/a", u"\"v\"", u">"},
      {u"x/", u"\"v\"", u">"},  // a name that ends in "/" leaves its value to nobody
      {u"a", u"\"cut short", u""},
      {u"a", u"\"v\"", u""},
      {u"a", u"\"v\"", u" \t\n "},                // blanks to the end
      {u"a", u"\"v\"", u" \x01\x1F b='w'\t/>"},   // control characters inside a blank run
      {u"a", u"\"v\"", u"\x01 b='w'>"},            // and at its start
      {u"a", u"\"v\"", u"\"\" b>"},                // stray quotes
  };
  for (const auto& c : cases) {
    const String compact = u"<t " + c.name + u"=" + c.quoted + c.rest;
    const String spaced = u"<t " + c.name + u" = " + c.quoted + c.rest;
    for (bool xml : {false, true})
      EXPECT_EQ(itemsOrError(compact, xml), itemsOrError(spaced, xml)) << Utf16ToUtf8(compact) << " xml " << xml;
  }
  EXPECT_EQ(Items(u"<t a=\"1\"b='&lt;2'/>", true), "<t a=1 b=<2/>");
}

// A name met before is stored from the parser's own record of it rather than looked up again: whatever the names
// before it (many, so that they push one another out of that record), each stored name is the very name the name
// table holds for its text, in the form the list keeps (lowered in HTML), and every tag reads as it reads alone.
TEST(HtmlParser, AttributeNamesAreStoredAsTheListWouldInternThem) {
  std::vector<String> names = {u"id",      u"ID",   u"Id",          u"from",  u"x:y",   u"a{B}c",
                               u"p/q",     u"p/",   u"data-longer-name-1", u"déjà", u"v",     u"value"};
  for (int i = 0; i < 150; ++i) names.push_back(u"n" + IntToStr(i * 37 % 1000));
  for (bool xml : {false, true}) {
    String text;
    std::vector<String> tags;
    for (size_t t = 0; t < 120; ++t) {
      String tag = u"<t" + IntToStr(static_cast<Integer>(t % 3));
      for (size_t k = 0; k < 1 + t % 5; ++k) {
        const String& n = names[(t * 7 + k * 13) % names.size()];
        if (xml && n.find(u'/') != String::npos) continue;  // no XML name
        tag += (k % 2 == 0 ? u" " : u"\n") + n + u"=\"" + IntToStr(static_cast<Integer>(t + k)) + u"\"";
      }
      tag += t % 4 == 0 ? u"/>" : u">";
      tags.push_back(tag);
      text += tag;
    }
    THtmlParser HP(text, xml);
    if (xml) HP.SetCaseSensitive(true);
    size_t t = 0;
    while (HP.NextItem()) {
      ASSERT_LT(t, tags.size());
      EXPECT_EQ(Item(HP), Items(tags[t], xml)) << Utf16ToUtf8(tags[t]) << " xml " << xml;
      if (HP.Attributes)
        for (Integer i = 0; i < HP.Attributes->Count(); ++i) {
          const THtName& stored = HP.Attributes->GetNameRec(i);
          EXPECT_TRUE(stored.SameRecord(THtName(stored.View()))) << Utf16ToUtf8(stored.Str());
          EXPECT_FALSE(!xml && HasUpper(stored.View())) << Utf16ToUtf8(stored.Str());
          EXPECT_GE(HP.Attributes->Indexof(stored.View()), 0);
        }
      ++t;
    }
    EXPECT_EQ(t, tags.size());
  }
}

// Tag and attribute names met before are found again among the names met last without a dictionary look-up: for
// many names that share lengths, first and last letters (and so push one another out), every tag still carries the
// very record its dictionary holds for its name, and each short name is recorded once.
TEST(HtmlParser, NamesMetBeforeAreTheDictionaryRecords) {
  std::vector<String> names;
  for (const char16_t* stem : {u"a", u"ab", u"abc", u"b", u"ba", u"x1y", u"x2y", u"x\u00e9y", u"longer-name-abc"})
    for (int i = 0; i < 12; ++i) names.push_back(String(stem) + (i % 3 == 0 ? String() : IntToStr(i)) + u"z");
  for (bool xml : {false, true}) {
    String text;
    for (size_t t = 0; t < 400; ++t) {
      const String& tag = names[(t * 11) % names.size()];
      text += u"<" + tag;
      for (size_t k = 0; k < t % 4; ++k) text += u" " + names[(t * 5 + k * 17) % names.size()] + u"=\"v\"";
      text += u">x</" + tag + u">";
    }
    THtmlParser HP(text, xml);
    if (xml) HP.SetCaseSensitive(true);
    std::vector<String> attrNames;
    while (HP.NextItem()) {
      if (HP.TagType != htIdent || HP.IsCloseTag) continue;
      const Integer slot = HP.TagList->IndexOfKey(HP.TagList->HashOf(HP.Tag), HP.Tag);
      ASSERT_GE(slot, 0) << Utf16ToUtf8(HP.Tag);
      EXPECT_EQ(HP.TagRec, HP.TagList->Items(slot).Obj) << Utf16ToUtf8(HP.Tag);
      if (HP.Attributes)
        for (const auto& a : *HP.Attributes) attrNames.push_back(a.Name.Str());
    }
    std::sort(attrNames.begin(), attrNames.end());
    attrNames.erase(std::unique(attrNames.begin(), attrNames.end()), attrNames.end());
    Integer shortNames = 0;
    for (const String& n : attrNames) {
      if (n.size() >= 16) continue;
      ++shortNames;
      EXPECT_GE(HP.AttrList->IndexOfKey(HP.AttrList->HashOf(n), n), 0) << Utf16ToUtf8(n);
    }
    EXPECT_EQ(HP.AttrList->Count(), shortNames);
    std::vector<String> tags;
    for (size_t t = 0; t < 400; ++t) tags.push_back(names[(t * 11) % names.size()]);
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    EXPECT_EQ(HP.TagList->Count(), static_cast<Integer>(tags.size()) + (xml ? 0 : 1));  // HTML's list holds "*" too
  }
}

// Text and quoted values are scanned eight characters a step for their end, a reference or a NUL: each of those
// must be found wherever it falls against the steps.
TEST(HtmlParser, ReferencesAndNulsAreFoundAtEveryOffset) {
  const struct {
    String piece;
    std::string decoded;
  } pieces[] = {
      {u"&amp;", "&"}, {u"&#x41;", "A"}, {u"&", "&"}, {String(1, u'\0'), "\xEF\xBF\xBD"}, {u"&lt;&gt;", "<>"},
  };
  for (const auto& c : pieces) {
    for (size_t lead = 1; lead < 19; ++lead) {  // (blanks and NULs at the very start of a text are skipped)
      const String run = String(lead, u'x') + c.piece + u"y";
      const std::string expected = std::string(lead, 'x') + c.decoded + "y";
      EXPECT_EQ(Items(run + u"<i>"), "T:" + expected + " | <i>") << lead;
      EXPECT_EQ(Items(u"<t a=\"" + run + u"\" b='" + run + u"'>", true), "<t a=" + expected + " b=" + expected + ">")
          << lead;
    }
  }
}

// The text of a document is given back as the reading passes it; the items still come out complete and an error at
// the end still reports the line and position in the whole text.
TEST(HtmlParser, LargeTextIsGivenBackAsItIsRead) {
  for (const size_t units : {size_t{1} << 20, size_t{9} << 19}) {
    const String record = u"<a b='c'>x &amp; y</a>\n";
    String text;
    Integer records = 0;
    for (; text.size() < units; ++records) text += record;
    const auto errorAt = static_cast<Integer>(text.size()) + 1;
    text += u"< ";
    THtmlParser HP(std::move(text), true);
    HP.SetCaseSensitive(true);
    Integer tags = 0;
    try {
      while (HP.NextItem())
        if (HP.TagType == htIdent && !HP.IsCloseTag) {
          ASSERT_EQ(HP.Attributes->GetAttribute(u"b"), u"c");
          ++tags;
        }
      ADD_FAILURE() << "no exception at the end";
    } catch (const EHtmlParserException& x) {
      EXPECT_EQ(x.Message(), u"Invalid tag name  . Line " + IntToStr(records) + u" position " + IntToStr(errorAt));
    }
    EXPECT_EQ(tags, records);
    const Integer released = HP.GetTokenizer().Parser->ReleasedChars();
    EXPECT_GT(released, static_cast<Integer>(units) - (1 << 20)) << units;
  }
}

// A text cut off inside a tag, a value, a reference or a declaration ends as it does in a small text when its start
// has already been given back: the same items, the same error. (The sanitizer builds also report any read of the
// text given back.)
TEST(HtmlParser, CutOffEndsReadAlikeAfterTheTextWasGivenBack) {
  const String record = u"<a b='c' d=\"e&amp;f\" g>x &lt; y</a>";
  String prefix;
  Integer records = 0;
  for (; prefix.size() < (size_t{33} << 14); ++records) prefix += record;  // a little more than is given back at once
  // The items after the prefix's records, or "error: " and the message without its line and position (which count
  // the whole text); released receives what the reading gave back.
  const auto tail = [&](const String& text, bool xml, Integer skip, Integer& released) {
    THtmlParser HP(text, xml);
    if (xml) HP.SetCaseSensitive(true);
    std::string out;
    Integer seen = 0;
    try {
      while (HP.NextItem())
        if (++seen > skip) out += Item(HP) + " | ";
    } catch (const EHtmlParserException& x) {
      const String m = x.Message();
      out += "error: " + Utf16ToUtf8(m.substr(0, m.find(u". Line ")));
    }
    released = HP.GetTokenizer().Parser->ReleasedChars();
    return out;
  };
  const String ends[] = {u"<a b=\"", u"<a b=",  u"<a b=\"x", u"<a b='x' ",  u"<!",
                         u"<!-",    u"<![CDA", u"&",        u"<a b=\"&amp", String(u"<a b='\0", 7), u"x&#", u"<a b=>"};
  for (const String& end : ends)
    for (bool xml : {false, true}) {
      Integer small = 0, large = 0;
      const std::string expected = tail(record + end, xml, 3, small);
      EXPECT_EQ(tail(prefix + end, xml, 3 * records, large), expected) << Utf16ToUtf8(end) << " xml " << xml;
      EXPECT_EQ(small, 0);
      EXPECT_GT(large, 0) << Utf16ToUtf8(end);
    }
}

// ---- Encodings --------------------------------------------------------------------------------------------------

TEST(HtmlEncoding, CharsetNames) {
  struct Case {
    const char16_t* name;
    Integer cp;
  } cases[] = {
      {u"iso-8859-1", 1252},   {u"iso-8859-15", 1252},  {u"iso-8859-2", 28592}, {u"iso-8859-5", 28595},
      {u"iso-8859-9", 1254},   {u"iso-8859-8", 1255},   {u"koi8-r", 20866},     {u"windows-1250", 1250},
      {u"windows-874", 874},   {u"windows-125x", 0},    {u"windows-", 0},       {u"gb2312", 936},
      {u"utf-8", 65001},       {u"big5", 950},          {u"shift_jis", 0},      {u"", 0},
      {u"text/html; charset=windows-1251", 1251},
  };
  for (const auto& c : cases) EXPECT_EQ(THtmlParser::CharsettoCodepage(c.name), c.cp) << Utf16ToUtf8(c.name);
}

TEST(HtmlEncoding, Utf8Test) {
  struct Case {
    const char* bytes;
    bool utf8;
  } cases[] = {
      {"plain ascii", false},
      {"caf\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},  // four-byte sequences count
      {"\xF4\x8F\xBF\xBF", true},
      {"\xF4\x90\x80\x80", false},
      {"\xF5\x80\x80\x80", false},
      {"\xC0\x80", false},
      {"\xC3\xA9\xFF", true},  // a valid sequence came first
      {"\xFF\xC3\xA9", false},
      {"\xE0\x80\x80", false},
      {"\xED\xA0\x80", false},
      {"\xE2\x82\xAC", true},
      {"\xC3", false},
      {"\xC3\xA9\xE2\x82", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUTF8Text(c.bytes), c.utf8) << c.bytes;
}

TEST(HtmlEncoding, BufferEncoding) {
  struct Case {
    std::string bytes;
    THtmlEncoding enc;
    Integer cp;
  } cases[] = {
      {"", heDefault, 0},
      {"\xEF\xBB\xBFx", heUTF8, 0},
      {"\xFF\xFEx\0", heUTF16, 0},
      {std::string("<\0a\0>\0<\0/\0a\0>\0", 14), heUTF16, 0},
      {"<p>caf\xC3\xA9", heUTF8, 0},
      {"<meta charset=koi8-r><p>\xF0\xD2", heDefault, 20866},
      {"<meta http-equiv=Content-Type content=\"text/html; charset= 'windows-1251'\"><p>\xCF", heDefault, 1251},
      // The value of content ends at its closing quote; without http-equiv it declares nothing anyway.
      {"<meta content=\"text/html; charset= \"windows-1251\"><p>\xCF", heDefault, 0},
      {"<meta charset=\"\">", heDefault, 0},
      {"<p>\xE9t\xE9", heDefault, 0},
  };
  for (const auto& c : cases) {
    Integer cp = -1;
    EXPECT_EQ(THtmlParser::GetBufferEncoding(c.bytes, cp), c.enc) << c.bytes;
    EXPECT_EQ(cp, c.cp) << c.bytes;
  }
}

TEST(HtmlEncoding, FileEncoding) {
  const std::string path = testing::TempDir() + "markup_reader_encoding.html";
  {
    std::ofstream f(path, std::ios::binary);
    f << "<html><head><meta charset=\"koi8-r\">" << std::string(5000, 'x');
  }
  Integer cp = 0;
  EXPECT_EQ(THtmlParser::GetFileEncoding(Utf8ToUtf16(path), cp), heDefault);
  EXPECT_EQ(cp, 20866);
  std::remove(path.c_str());
  EXPECT_THROW(THtmlParser::GetFileEncoding(Utf8ToUtf16(path), cp), EFOpenError);
}

// The UTF-8 test looks at the first 4,096 bytes, and stops at the last whole character there: valid UTF-8 whose
// prefix ends inside a character ("<p>" and 4,000 "\u0416") is still UTF-8, from memory and from a file, wherever
// the cut falls in a character of two, three or four bytes.
TEST(HtmlEncoding, TheUtf8TestIgnoresACharacterCutByItsPrefix) {
  const std::string path = testing::TempDir() + "markup_reader_cut_" + std::to_string(getpid()) + ".html";
  for (const char* letter : {"\xD0\x96", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"}) {
    for (size_t pad = 0; pad < 4; ++pad) {
      std::string bytes = "<html><body><p>" + std::string(pad, 'x');
      while (bytes.size() < 8000) bytes += letter;
      SCOPED_TRACE(std::string(letter) + " after " + std::to_string(pad));
      Integer cp = -1;
      EXPECT_EQ(THtmlParser::GetBufferEncoding(bytes, cp), heUTF8);
      EXPECT_TRUE(DecodeMarkupBytes(bytes) == Utf8ToUtf16(bytes));
      std::ofstream(path, std::ios::binary) << bytes;
      EXPECT_EQ(THtmlParser::GetFileEncoding(Utf8ToUtf16(path), cp), heUTF8);
    }
  }
  std::remove(path.c_str());
  // A character the prefix ends in is passed over only when bytes follow it: a text cut short at its end is as
  // broken as it looks.
  Integer cp = -1;
  EXPECT_EQ(THtmlParser::GetBufferEncoding("<p>\xD0", cp), heDefault);
}

TEST(HtmlEncoding, DecodeMarkupBytes) {
  EXPECT_EQ(DecodeMarkupBytes("\xEF\xBB\xBF<p>\xC3\xA9"), u"<p>\u00E9");
  EXPECT_EQ(DecodeMarkupBytes(std::string("\xFF\xFE<\0\x14\x04", 6)), u"<\u0414");
  EXPECT_EQ(DecodeMarkupBytes(std::string("<\0p\0>\0<\0\x14\x04", 10)), u"<p><\u0414");
  EXPECT_EQ(DecodeMarkupBytes("<meta charset=windows-1251><p>\xCF\xF0\xE8"), u"<meta charset=windows-1251><p>\u041F\u0440\u0438");
  EXPECT_EQ(DecodeMarkupBytes("<meta charset=koi8-r><p>\xF0\xD2\xC9"), u"<meta charset=koi8-r><p>\u041F\u0440\u0438");
  EXPECT_EQ(DecodeMarkupBytes("<p>\xE9"), u"<p>\u00E9");
  EXPECT_EQ(DecodeMarkupBytes("<meta charset=windows-9999><p>\xE9"), u"<meta charset=windows-9999><p>\u00E9");
}

// UTF-8 input reads exactly as the general decoder reads it, broken and four-byte sequences included.
TEST(HtmlEncoding, DecodeMarkupBytesAgreesWithTheUtf8Decoder) {
  const std::string prefix = "<p>\xC3\xA9";  // passes the UTF-8 test
  const char* const tails[] = {
      "ab\xD0\x9F\xD1\x80x",  // two-byte letters between ASCII
      "\xE2\x80\x94\xEF\xBF\xBD",  // three-byte, U+FFFD itself
      "\xF0\x9F\x98\x80" "z\xF4\x8F\xBF\xBF",  // four-byte
      "\xE0\x80\x80\xED\xA0\x80",  // overlong, surrogate
      "\xF5\x80" "a\xC2",  // invalid lead, truncated at the end
      "\xE2\x82" "a\xF0\x9F\x98" "b",  // truncated before ASCII
      "\x80\xBF\xFF\xFE\xC3\xA9\xE2\x82\xAC",  // stray continuations, then valid
  };
  for (const char* tail : tails) {
    const std::string bytes = prefix + tail;
    EXPECT_EQ(DecodeMarkupBytes(bytes), Utf8ToUtf16(bytes)) << tail;
    // Declared rather than detected: ASCII up to the charset, then the same bytes, at every alignment of the
    // ASCII runs.
    for (size_t pad = 0; pad < 10; ++pad) {
      const std::string declared = "<meta charset=utf-8>" + std::string(pad, 'a') + tail + std::string(pad, 'b');
      EXPECT_EQ(DecodeMarkupBytes(declared), Utf8ToUtf16(declared)) << tail << " " << pad;
    }
  }
}

// The texts of all items of a parse, and the parser's final encoding.
std::string ParseText(THtmlParser& HP) {
  std::string out;
  while (HP.NextItem())
    if (HP.TagType == htString) out += Utf16ToUtf8(HP.Value) + "|";
  return out;
}

TEST(HtmlEncoding, MetaCharsetDecodesTheRestOfByteText) {
  const String bytes = SystemCodePageToString("<meta charset=\"windows-1251\"><p>\xCF\xF0\xE8<meta charset=koi8-r>\xF0");
  THtmlParser HP(bytes, false);
  HP.DecodedFromBytes = true;
  EXPECT_EQ(ParseText(HP), "\xD0\x9F\xD1\x80\xD0\xB8|\xD1\x80|");  // the second declaration changes nothing
  EXPECT_EQ(HP.Encoding, heANSI);
  EXPECT_EQ(HP.Codepage, 1251u);

  const String utf8 = SystemCodePageToString(
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><p>caf\xC3\xA9");
  THtmlParser H2(utf8, false);
  H2.DecodedFromBytes = true;
  EXPECT_EQ(ParseText(H2), "caf\xC3\xA9|");
  EXPECT_EQ(H2.Encoding, heUTF8);
}

TEST(HtmlEncoding, MetaCharsetDecodesWhatWasBuiltBefore) {
  auto root = THtmlNode::CreateTagged(u"div");
  root->SetAttr(u"title", u"\u00CF\u00F0");  // two bytes read one character per byte
  THtmlParser HP(SystemCodePageToString("<meta charset=windows-1251>\xE8"), false);
  HP.DecodedFromBytes = true;
  HP.Root = root.get();
  EXPECT_EQ(ParseText(HP), "\xD0\xB8|");
  EXPECT_EQ(root->GetAttribute(u"title"), u"\u041F\u0440");
}

TEST(HtmlEncoding, UnicodeTextIsNeverDecodedAgain) {
  const String text = u"<meta charset=\"windows-1251\"><p>\u00CF\u00F0";
  THtmlParser HP(text, false);
  EXPECT_EQ(ParseText(HP), "\xC3\x8F\xC3\xB0|");
  EXPECT_EQ(HP.Encoding, heDefault);
  // Text that holds characters no single byte stands for cannot have come from bytes, whatever the flag says.
  THtmlParser H2(u"<meta charset=utf-8><p>\u00C3\u00A9\u0414", false);
  H2.DecodedFromBytes = true;
  EXPECT_EQ(ParseText(H2), "\xC3\x83\xC2\xA9\xD0\x94|");
  THtmlParser H3(u"<meta charset=koi8-r><p>x", false);
  H3.IgnoreMetaEncoding = true;
  H3.DecodedFromBytes = true;
  ParseText(H3);
  EXPECT_EQ(H3.Encoding, heDefault);
}

TEST(HtmlEncoding, ByteOrderMarks) {
  // In text widened from bytes, a UTF-8 mark read through the system code page, or through code page 1251: the
  // rest is UTF-8 bytes.
  THtmlParser HP(SystemCodePageToString("\xEF\xBB\xBF<p>caf\xC3\xA9"), false, true);
  EXPECT_TRUE(HP.DecodedFromBytes);
  EXPECT_EQ(HP.Encoding, heUTF8);
  EXPECT_EQ(ParseText(HP), "caf\xC3\xA9|");
  THtmlParser H2(u"\u043F\u00BB\u0457<p>x", false, true);
  EXPECT_EQ(H2.Encoding, heUTF8);
  EXPECT_EQ(ParseText(H2), "x|");
  THtmlParser H3(u"\uFEFFab", false);
  EXPECT_EQ(ParseText(H3), "ab|");
  EXPECT_EQ(H3.Encoding, heDefault);
}

// ---- Encodings that could carry markup past anything that looks at the bytes ----

std::string CraftedFile(const char* name) {
  return LoadFileToRawString(Utf8ToUtf16(std::string(TAMBERLOOK_TEST_DATA) + "/encoding/" + name));
}

// The tags of every element a parse of the file's text builds, in document order.
std::string ElementsOf(const String& text) {
  auto root = THtmlNode::CreateTagged(u"");
  root->Parse(text);
  std::string tags;
  std::vector<const THtNode*> pending{root.get()};
  while (!pending.empty()) {
    const THtNode* n = pending.back();
    pending.pop_back();
    if (n != root.get() && !n->Tag().empty()) tags += Utf16ToUtf8(n->Tag()) + " ";
    for (Integer i = n->Count(); i-- > 0;) pending.push_back(n->GetNode(i));
  }
  return tags;
}

TEST(HtmlEncoding, ACharsetCountsOnlyFromAMetaElementAndOnlyForAnAsciiCompatiblePage) {
  // A charset written as text, then markup in IBM037 (not one "<" byte): nothing switches to EBCDIC.
  const std::string inText = CraftedFile("ebcdic_charset_in_text.html");
  ASSERT_EQ(inText.find('<'), std::string::npos);
  Integer cp = -1;
  EXPECT_EQ(THtmlParser::GetBufferEncoding(inText, cp), heDefault);
  EXPECT_EQ(cp, 0);
  EXPECT_EQ(ElementsOf(DecodeMarkupBytes(inText)), "");
  // Even a real meta element cannot choose a page that moves ASCII bytes.
  const std::string inMeta = CraftedFile("ebcdic_charset_in_meta.html");
  EXPECT_EQ(THtmlParser::GetBufferEncoding(inMeta, cp), heDefault);
  EXPECT_EQ(cp, 0);
  EXPECT_EQ(ElementsOf(DecodeMarkupBytes(inMeta)), "meta ");

  struct Case {
    const char* bytes;
    Integer cp;
  } cases[] = {
      {"<meta charset=windows-37>", 0},     {"<meta charset=windows-500>", 0},   {"<meta charset=windows-1026>", 0},
      {"<meta charset=windows-1047>", 0},   {"<meta charset=windows-1145>", 0},  {"<meta charset=windows-9999>", 0},
      {"<meta charset=windows-1200>", 65001},  // UTF-16 named by an ASCII declaration means UTF-8
      {"<meta charset=windows-1201>", 65001}, {"<META CHARSET='UTF-16LE'>", 65001},
      {"<meta charset=windows-1251>", 1251}, {"<meta charset=windows-874>", 874},  {"<meta charset=koi8-r>", 20866},
      {"<meta charset=gb2312>", 936},        {"<meta charset=big5>", 950},         {"<meta charset=iso-8859-2>", 28592},
      {"<meta/charset=windows-1250>", 1250},
      {"<meta http-equiv=content-type content='text/html;charset=koi8-r'>", 20866},
      // Not a meta element's charset: text, a comment, another tag's attribute, a content without http-equiv.
      {"charset=windows-1251 <p>", 0},
      {"<!-- <meta charset=windows-1251> --><p>", 0},
      {"<p title='<meta charset=windows-1251>'>", 0},
      {"<metal charset=windows-1251>", 0},
      {"<meta content='text/html; charset=windows-1251'>", 0},
      {"<meta name=x><meta charset=windows-1253>", 1253},
      {"<meta charset=windows-1252 charset=koi8-r>", 1252},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(THtmlParser::GetBufferEncoding(c.bytes, cp), heDefault) << c.bytes;
    EXPECT_EQ(cp, c.cp) << c.bytes;
  }
  EXPECT_FALSE(IsAsciiCompatibleCodePage(37));
  EXPECT_FALSE(IsAsciiCompatibleCodePage(65000));  // UTF-7
  EXPECT_FALSE(IsAsciiCompatibleCodePage(50220));  // ISO-2022-JP
  EXPECT_TRUE(IsAsciiCompatibleCodePage(932));

  // The parser's own switch follows the same rule for text widened from bytes.
  const String widened = SystemCodePageToString("<meta charset=windows-1140>\x4C\x89\x94\x87\x6E");
  THtmlParser HP(widened, false, true);
  EXPECT_EQ(ParseText(HP), Utf16ToUtf8(widened.substr(27)) + "|");
  EXPECT_EQ(HP.Encoding, heDefault);
  EXPECT_EQ(HP.Codepage, 0u);
}

TEST(HtmlEncoding, Utf16WithoutAMarkOnlyFromANulPatternThatHoldsFromTheFirstByte) {
  // Valid UTF-8 followed by a UTF-16 script element stays UTF-8: no script element appears.
  const std::string mixed = CraftedFile("utf8_then_utf16le_script.html");
  Integer cp = -1;
  EXPECT_EQ(THtmlParser::GetBufferEncoding(mixed, cp), heUTF8);
  EXPECT_EQ(ElementsOf(DecodeMarkupBytes(mixed)), "p ");
  struct Case {
    std::string bytes;
    THtmlEncoding enc;
  } cases[] = {
      {std::string("<\0p\0>\0", 6), heUTF16},
      {std::string("\n\0<\0p\0>\0\x14\x04", 10), heUTF16},
      {std::string("ab<\0s\0c\0r\0i\0p\0t\0>\0", 18), heDefault},  // a NUL pair in the middle is not enough
      {std::string("<\0p\0\0<", 6), heDefault},                     // a zero where a low byte belongs
      {std::string("\0<\0p", 4), heDefault},                        // big-endian without a mark is not taken
  };
  for (const Case& c : cases) EXPECT_EQ(THtmlParser::GetBufferEncoding(c.bytes, cp), c.enc) << c.bytes.size();
  EXPECT_EQ(ElementsOf(DecodeMarkupBytes(cases[2].bytes)), "");
}

TEST(HtmlEncoding, TextThatArrivedAsUnicodeIsNotDecodedAgainWhateverItBeginsWith) {
  // Valid UTF-8 whose text begins with a byte-order mark as Windows-1252 and 1251 show it.
  const std::string bytes = CraftedFile("utf8_starting_with_bom_lookalike.html");
  const String text = DecodeMarkupBytes(bytes);
  EXPECT_EQ(text, u"\u00EF\u00BB\u00BF<p>file\u00E2\u20AC\u00AEtxt.exe</p>");
  auto root = THtmlNode::CreateTagged(u"");
  root->Parse(text);
  // The parse sees what the decoder gave: no right-to-left override appears.
  EXPECT_EQ(root->InnerText(), u"\u00EF\u00BB\u00BF\r\nfile\u00E2\u20AC\u00AEtxt.exe");
  EXPECT_EQ(root->InnerHTML().find(u'\u202E'), String::npos);
  THtmlParser HP(u"\u043F\u00BB\u0457<p>\u00D0\u0178", false);
  EXPECT_FALSE(HP.DecodedFromBytes);
  EXPECT_EQ(ParseText(HP), "\xD0\xBF\xC2\xBB\xD1\x97|\xC3\x90\xC5\xB8|");
  EXPECT_EQ(HP.Encoding, heDefault);
}

}  // namespace
}  // namespace ht
