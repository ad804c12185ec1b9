// Round trips over generated adversarial style sheets and style attributes: the text the writers make of a parsed
// sheet reads back as the same rules, declarations and at-rules, and no text inside a string, an address, a name or
// an at-rule header turns into a rule or a declaration of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/object_list.h"
#include "css/css_builtin_sheets.h"
#include "css/css_parser.h"
#include "css/css_style_sheet.h"
#include "css/css_selectors.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "../oracle/oracle_cases.h"

namespace ht {
namespace {

std::string U8(const String& s) { return Utf16ToUtf8(s); }

// Pieces of text that try to end whatever they stand in.
const char16_t* const kNoise[] = {
    u"}", u"{", u";", u"*{color:red}", u"\"", u"'", u"\\", u"\\\"", u"\n", u"\f", u"\r", u"\r\n", u"/*", u"*/",
    u")", u"(", u"]", u"[", u"<!--", u"-->", u"</style>", u"\\7b ", u"\\a ", u"\\31 ", u"a", u"-", u"1", u" ",
    u"\t", u"x y", u"url(", u"@media", u",", u":", u"!important", u"\u00E9", u"\U0001F600", u"#", u"."};

const char16_t* const kSelectors[] = {
    u"a", u"p.x", u".-\\31 ", u"#\\31 23", u".\\a ", u"[title=\"a]b\"]", u"[x~='}{']", u"li:nth-child(2)",
    u"li:nth-child( 2 )", u"a > b", u"a + b ~ c", u":not(.a)", u".\\7b x", u"#-\\31", u"*", u"div::before",
    u"[a|=en]", u".\\-", u"x\\:y", u":is(.a, b > c)", u"p:where(#x):not(:is(.y, i))",
    u"li:nth-child(2n+1)", u"li:nth-of-type(-n+3)", u"p:nth-child(3n - 2)", u"p:nth-child(x)", u"*|a", u"|b > c",
    u"svg|a", u"a:not(:nth-last-child(2))"};

const char16_t* const kProperties[] = {u"color", u"content", u"font-family", u"background", u"margin",
                                       u"--x", u"unicode-range", u"width", u"x-unknown", u"background-image",
                                       u"font", u"border"};

// Every random draw is a statement of its own, in the order the text is written: the operands of one expression
// are evaluated in an order the compiler chooses, and two compilers would then test different sheets.
class TCSSGenerator {
 public:
  explicit TCSSGenerator(unsigned seed) : rng(seed) {}

  String Sheet() {
    String s;
    if (Pick(4) == 0) s += u"@charset " + Quoted() + u";";
    if (Pick(4) == 0) {
      s += u"@import " + Address();
      s += u" screen, " + Ident() + u";";
    }
    const int n = 1 + Pick(5);
    for (int i = 0; i < n; ++i) {
      switch (Pick(5)) {
        case 0:
          s += u"@media " + MediaPrelude() + u"{";
          s += Rule();
          s += Rule() + u"}";
          break;
        case 1:
          s += u"@keyframes " + (Pick(2) ? Ident() : Quoted()) + u"{from{";
          s += Declarations() + u"}50%{";
          s += Declarations() + u"}}";
          break;
        case 2: s += u"@font-face{" + Declarations() + u"}"; break;
        default: s += Rule(); break;
      }
    }
    return s;
  }

  String Declarations() {
    String s;
    const int n = 1 + Pick(4);
    for (int i = 0; i < n; ++i) {
      s += kProperties[Pick(static_cast<int>(std::size(kProperties)))];
      s += u":" + Value();
      s += (Pick(6) == 0 ? u" !important;" : u";");
    }
    return s;
  }

 private:
  int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  String Noise(int maxParts) {
    String s;
    const int n = Pick(maxParts + 1);
    for (int i = 0; i < n; ++i) {
      if (Pick(40) == 0)
        s += Char(0);
      else
        s += kNoise[Pick(static_cast<int>(std::size(kNoise)))];
    }
    return s;
  }

  // A string whose text is noise, with its own quote and the backslash escaped and its line breaks as escapes.
  String Quoted() {
    String s = u"\"";
    for (Char c : Noise(4)) {
      if (c == u'"' || c == u'\\') s += u'\\';
      if (c == u'\n' || c == u'\r' || c == u'\f') {
        s += c == u'\n' ? u"\\a " : c == u'\r' ? u"\\d " : u"\\c ";
        continue;
      }
      s += c;
    }
    return s + u"\"";
  }

  String Ident() {
    static const char16_t* const kIdents[] = {u"spin", u"scr\\7b een", u"a\\;b", u"\\31 x", u"-\\31",
                                              u"x\\a y", u"\\}", u"print", u"screen"};
    return kIdents[Pick(static_cast<int>(std::size(kIdents)))];
  }

  String Address() {
    switch (Pick(3)) {
      case 0: return u"url(" + Quoted() + u")";
      case 1: return u"url('x\\')" + Noise(2) + u"')";
      default: return Quoted();
    }
  }

  String MediaPrelude() {
    switch (Pick(4)) {
      case 0: return u"screen";
      case 1: return u"print and (max-width: 600px) ";
      case 2: return Quoted() + u" ";
      default: return Ident() + u" ";
    }
  }

  String Value() {
    switch (Pick(9)) {
      case 0: return Quoted();
      case 1: return Address();
      case 2: return u"U+0025-00FF, U+4??";
      case 3: return u"calc(1px + 2px) " + Ident();
      case 4: return u"[a " + Noise(1);  // unbalanced
      case 5: return u"rgb(1, 2, 3";
      case 6: return u"{a}";
      case 7: {
        const String first = Ident();
        return first + u" #" + Ident();
      }
      default: return u"red " + Noise(2);
    }
  }

  String Rule() {
    String s = kSelectors[Pick(static_cast<int>(std::size(kSelectors)))];
    if (Pick(3) == 0) s += String(u", ") + kSelectors[Pick(static_cast<int>(std::size(kSelectors)))];
    return s + u"{" + Declarations() + u"}";
  }

  std::mt19937 rng;
};

String TokensCanon(const TCSSTokens& tokens) {
  String s;
  for (const TCSSToken& t : tokens) {
    if (t.CType == ctSpace || t.CType == ctComment) continue;
    s += IntToStr(t.CType) + u"[" + t.Name + u"]";
  }
  return s;
}

String SelectorCanon(const TCSSSelector* S) {
  String s;
  for (; S; S = S->LeftSelector) {
    // A compound that holds nothing is written "*", which matches alike.
    s += u"{" + IntToStr(S->Combinator) + u"|" + (S->Tag == u"*" ? String() : S->Tag) + u"|" + S->Id + u"|" + S->AttrText + u"|" +
         IntToStr(static_cast<Integer>(S->Pseudo.Raw())) + u"|" +
         // The argument counts only for the two pseudo-classes that have one.
         (S->Pseudo.Contains(pcNthChild) || S->Pseudo.Contains(pcNthOfType)
              ? IntToStr(S->NthIndex) + u"," + IntToStr(S->NthA) + u"n" + IntToStr(S->NthB)
              : String(u"0"));
    for (const TCSSClassRec& c : S->Classes) s += u"." + c.s;
    for (const TCSSSelector* n : S->NotList) s += u":not" + SelectorCanon(n);
    s += u"}";
  }
  return s;
}

String DeclarationsCanon(const TCSSSection& r) {
  String s;
  for (const TCSSValue& v : r.Values)
    s += v.NameToken.Name + (v.Important ? u"!" : u"") + u"=" + TokensCanon(v.Tokens) + u";";
  return s;
}

// The sheet as read: @charset, imports, and each rule with the block it stands in, its selectors and declarations.
String SheetCanon(const String& text) {
  TCSSParser p(text, true);
  String s;
  int guard = 0;
  while (p.ParseSection() && ++guard < 10000) {
    std::unique_ptr<TCSSSection> r(p.Section.release());
    const TCSSMediaSet* ms = r->MediaSet;
    if (!p.KeyFramesName.empty()) s += u"@keyframes[" + p.KeyFramesName + u"]";
    if (ms && ms != DefaultMediaSet())
      s += u"@media[" + TokensCanon(ms->Tokens) + u"|" + IntToStr(ms->Media.Raw()) + u"|" + IntToStr(ms->MaxWidth) +
           u"]";
    for (Integer i = 0; i < r->Selectors->Count(); ++i)
      s += SelectorCanon(static_cast<TCSSSelector*>(r->Selectors->GetItem(i)));
    s += u"{" + DeclarationsCanon(*r) + u"}\n";
  }
  s += u"@charset[" + p.Charset + u"]";
  for (const TCSSImport& imp : p.Imports) s += u"@import[" + imp.URL.Name + u"|" + TokensCanon(imp.Media) + u"]";
  return s;
}

TEST(CSSRoundTrip, GeneratedSheetsReadBackTheSame) {
  TCSSGenerator gen(4242);
  for (int i = 0; i < 500; ++i) {
    const String sheet = gen.Sheet();
    const String written = StyleSheetAsText(sheet);
    ASSERT_EQ(U8(SheetCanon(written)), U8(SheetCanon(sheet))) << "input: " << U8(sheet) << "\nwritten: "
                                                               << U8(written);
  }
}

String InlineCanon(const String& text, String* written) {
  TCSSParser p(text, true);
  p.Section = std::make_unique<TCSSSection>(true);
  p.ParseDeclarations();
  if (written) *written = p.Section->AsInlineString();
  return DeclarationsCanon(*p.Section);
}

TEST(CSSRoundTrip, GeneratedStyleAttributesReadBackTheSame) {
  TCSSGenerator gen(99);
  for (int i = 0; i < 500; ++i) {
    const String style = gen.Declarations();
    String written;
    const String first = InlineCanon(style, &written);
    ASSERT_EQ(U8(InlineCanon(written, nullptr)), U8(first)) << "input: " << U8(style) << "\nwritten: "
                                                            << U8(written);
  }
}

// A media query as read: its media, its widths and its tokens but the brackets (a writer closes those left open).
String MediaCanon(const TCSSMediaSet& M) {
  TCSSTokens tokens;
  for (const TCSSToken& t : M.Tokens)
    if (t.CType != ctOpenPar && t.CType != ctClosePar && t.CType != ctOpenBr && t.CType != ctCloseBr)
      tokens.push_back(t);
  return u"@media[" + TokensCanon(tokens) + u"|" + IntToStr(M.Media.Raw()) + u"|" + IntToStr(M.MinWidth) + u"|" +
         IntToStr(M.MaxWidth) + u"|" + IntToStr(M.MinDeviceWidth) + u"|" + IntToStr(M.MaxDeviceWidth) + u"]";
}

// The rules of a sheet object in source order: the media query each was read under, its selectors and its
// declarations. A query of no tokens selects what no query selects; a rule left without declarations (a universal
// rule merged into the first one) is written empty and says nothing.
String SheetObjectCanon(const TCSSStyleSheet& Sheet) {
  String s;
  for (Integer i = 0; i < Sheet.SectionCount(); ++i) {
    const TCSSSection* r = Sheet.Section(i);
    if (r->Values.empty()) continue;
    const TCSSMediaSet* ms = r->MediaSet;
    if (ms && ms != DefaultMediaSet() && !TokensCanon(ms->Tokens).empty()) s += MediaCanon(*ms);
    if (r->FontFace) s += u"@font-face";
    for (Integer j = 0; j < r->Selectors->Count(); ++j)
      s += SelectorCanon(static_cast<const TCSSSelector*>(r->Selectors->GetItem(j)));
    s += u"{" + DeclarationsCanon(*r) + u"}\n";
  }
  return s;
}

// What a sheet object writes (the light-to-dark conversion hands it out) reads back as the same rules under the same
// media queries: no text of an @media header may end the header or start rules of its own.
TEST(CSSRoundTrip, StyleSheetObjectsWriteBackTheSameRules) {
  const char16_t* const fixed[] = {
      u"@media \"a\\\"}body{color:red}\" {p{color:blue}}",
      u"@media scr\\7b een {p{color:blue}} q{color:green}",
      u"@media screen /* x */ {p{color:blue}}",
      u"@media (max-width: 600px {p{color:blue}} q{color:green}",
      u"@media a\\;b, \\}x {p{color:blue}} q{color:green}",
  };
  TCSSGenerator gen(1618);
  std::vector<String> sheets(std::begin(fixed), std::end(fixed));
  for (int i = 0; i < 500; ++i) sheets.push_back(gen.Sheet());
  for (const String& text : sheets) {
    TCSSStyleSheet first;
    first.Parse(text, -1);
    const String written = first.AsString();
    TCSSStyleSheet second;
    second.Parse(written, -1);
    ASSERT_EQ(U8(SheetObjectCanon(second)), U8(SheetObjectCanon(first))) << "input: " << U8(text) << "\nwritten: "
                                                                          << U8(written);
  }
}

// A sheet's keyframes as the cascade sees them (each name's steps by percentage), its @charset and its imports. A
// name without steps (a block of rules none of which names a step) is left out: an animation of it has no step to
// go through, just as one of a name no block gives, and the writer has no step to write for it.
String SheetExtrasCanon(const TCSSStyleSheet& Sheet) {
  std::vector<String> lists;
  if (const TCSSKeyFrameMap* frames = Sheet.KeyFrames()) {
    Integer pos = 0;
    while (TObject* o = frames->GetNext(pos)) {
      const auto* list = static_cast<const TCSSKeyFrameList*>(o);
      if (list->Count() == 0) continue;
      String s = u"@keyframes[" + list->Name + u"]";
      for (Integer i = 0; i < list->Count(); ++i)
        s += IntToStr(list->Get(i)) + u"{" + DeclarationsCanon(*static_cast<const TCSSSection*>(list->GetObject(i))) +
             u"}";
      lists.push_back(s);
    }
  }
  std::sort(lists.begin(), lists.end());
  String s;
  for (const String& l : lists) s += l + u"\n";
  for (Integer i = 0; i < const_cast<TCSSStyleSheet&>(Sheet).Imports().Count(); ++i)
    s += u"@import[" + const_cast<TCSSStyleSheet&>(Sheet).Imports()[i] + u"]";
  return s;
}

// The @charset and @import rules of a text as read, media included.
String HeadRulesCanon(const String& Text) {
  TCSSParser p(Text, true);
  int guard = 0;
  while (p.ParseSection() && ++guard < 10000) std::unique_ptr<TCSSSection>(p.Section.release());
  String s = u"@charset[" + p.Charset + u"]";
  for (const TCSSImport& imp : p.Imports) s += u"@import[" + imp.URL.Name + u"|" + TokensCanon(imp.Media) + u"]";
  return s;
}

// Writing a sheet object out (as the light-to-dark conversion does) keeps its @keyframes, @import and @charset rules.
TEST(CSSRoundTrip, StyleSheetObjectsWriteBackTheirKeyframesImportsAndCharset) {
  const char16_t* const fixed[] = {
      (u"@charset \"utf-8\"; @import url(a.css) screen; p{color:red} @keyframes spin { from { top: 0 } 50%, to { top: "
       u"5px } } @keyframes spin { 50% { left: 1px } }"),
      u"@keyframes \"a}b{c\" { from { color: red } } @import \"x\\\"}q{color:red}\" print;",
      u"@charset \"x\\\";}p{color:red}\"; @keyframes k { 10% { color: blue } bogus { color: red } }",
      u"@import url(a.css) \"}\" \"{\" \"/*\" foo(\"x\") bar; @import url(</style><script>) print; p{color:red}",
      u"@keyframes \"-\" { from { top: 0 } } @keyframes \"--0\" { to { top: 0 } } @keyframes \"-0\" { to { top: 0 } }",
      u"@keyframes k { 50.5% { top: 1px } 1e2% { left: 1px } -0% { top: 2px } } @keyframes \"k\" { from, 10% { top: 0 } }",
      u"@keyframes k { from { top: 0 } } @media print { @keyframes k { to { left: 0 } } q { color: red } }",
      (u"@keyframes \"a(\" { from { x: {[; } 50% { top: 0 } } #b { top: 1px } } @keyframes e { bogus { top: 0 } } "
       u"p { top: 0 }"),
  };
  TCSSGenerator gen(2236);
  std::vector<String> sheets(std::begin(fixed), std::end(fixed));
  for (int i = 0; i < 200; ++i) sheets.push_back(gen.Sheet());
  for (const String& text : sheets) {
    TCSSStyleSheet first;
    first.Parse(text, -1);
    const String written = first.AsString();
    TCSSStyleSheet second;
    second.Parse(written, -1);
    ASSERT_EQ(U8(SheetExtrasCanon(second)), U8(SheetExtrasCanon(first))) << "input: " << U8(text) << "\nwritten: "
                                                                          << U8(written);
    ASSERT_EQ(U8(HeadRulesCanon(written)), U8(HeadRulesCanon(text))) << "input: " << U8(text) << "\nwritten: "
                                                                      << U8(written);
    ASSERT_EQ(U8(SheetObjectCanon(second)), U8(SheetObjectCanon(first))) << "input: " << U8(text);
  }
  EXPECT_NE(TCSSStyleSheet::LighttoDark(fixed[0]).find(u"@keyframes spin"), String::npos);
}

}  // namespace
}  // namespace ht

// ---- Independent reader -------------------------------------------------------------------------------------

namespace ht {
namespace {

// One list of declaration names per rule, in the order the writer writes them: @charset, the imports, the rules.
std::string EngineRules(const String& text) {
  TCSSParser p(text, true);
  std::string rules;
  auto add = [&rules](const std::string& item) { rules += (rules.empty() ? "" : ",") + item; };
  std::vector<std::unique_ptr<TCSSSection>> read;
  while (p.ParseSection() && read.size() < 10000) read.emplace_back(p.Section.release());
  if (!p.Charset.empty()) add("[\"@charset\"]");
  for (size_t i = 0; i < p.Imports.size(); ++i) add("[\"@import\"]");
  for (const auto& r : read) {
    std::string names;
    for (const TCSSValue& v : r->Values) names += (names.empty() ? "" : ",") + oracle::Json(v.NameToken.Name);
    add("[" + names + "]");
  }
  return "[" + rules + "]";
}

// tinycss2 reads every written sheet and style attribute into the rules and declarations the engine read.
TEST(CSSRoundTrip, AnIndependentReaderSeesWhatTheEngineRead) {
  TCSSGenerator gen(2718);
  std::string lines;
  for (int i = 0; i < 300; ++i) {
    const String sheet = gen.Sheet();
    lines += "{\"input\":" + oracle::Json(sheet) + ",\"written\":" + oracle::Json(StyleSheetAsText(sheet)) +
             ",\"rules\":" + EngineRules(sheet) + "}\n";
    const String style = gen.Declarations();
    TCSSParser p(style, true);
    p.Section = std::make_unique<TCSSSection>(true);
    p.ParseDeclarations();
    std::string names;
    for (const TCSSValue& v : p.Section->Values) names += (names.empty() ? "" : ",") + oracle::Json(v.NameToken.Name);
    lines += "{\"inline\":true,\"input\":" + oracle::Json(style) + ",\"written\":" +
             oracle::Json(p.Section->AsInlineString()) + ",\"names\":[" + names + "]}\n";
  }
  oracle::CheckWithOracle("css", lines);
}

// The rules a sheet object holds, as EngineRules lists them: @charset, the imports, the rules, then the step rules
// of each @keyframes name in the order the names and the steps came.
std::string SheetObjectRules(const String& text, const TCSSStyleSheet& sheet) {
  std::string rules;
  auto add = [&rules](const TCSSSection& r) {
    std::string names;
    for (const TCSSValue& v : r.Values) names += (names.empty() ? "" : ",") + oracle::Json(v.NameToken.Name);
    rules += (rules.empty() ? "[" : ",[") + names + "]";
  };
  TCSSParser head(text, true);
  while (head.ParseSection()) std::unique_ptr<TCSSSection>(head.Section.release());
  if (!head.Charset.empty()) rules += std::string(rules.empty() ? "" : ",") + "[\"@charset\"]";
  for (size_t k = 0; k < head.Imports.size(); ++k) rules += std::string(rules.empty() ? "" : ",") + "[\"@import\"]";
  for (Integer r = 0; r < sheet.SectionCount(); ++r) add(*sheet.Section(r));
  // The step rules of each @keyframes name, in the order the names and the steps came.
  if (const TCSSKeyFrameMap* frames = sheet.KeyFrames()) {
    const THtObjectList& owned = *frames->Owned;
    for (Integer k = 0; k < owned.Count(); ++k) {
      if (!Is<TIDList>(owned.Get(k))) continue;
      const auto* list = static_cast<const TCSSKeyFrameList*>(owned.Get(k));
      for (Integer j = 0; j < owned.Count(); ++j)
        for (Integer m = 0; m < list->Count(); ++m)
          if (list->GetObject(m) == owned.Get(j)) {
            add(*static_cast<const TCSSSection*>(owned.Get(j)));
            break;
          }
    }
  }
  return "[" + rules + "]";
}

// tinycss2 reads what a sheet object writes into the rules the engine read.
TEST(CSSRoundTrip, AnIndependentReaderSeesTheRulesASheetObjectWrote) {
  TCSSGenerator gen(31415);
  std::string lines;
  for (int i = 0; i < 300; ++i) {
    const String text = gen.Sheet();
    TCSSStyleSheet sheet;
    sheet.Parse(text, -1);
    lines += "{\"input\":" + oracle::Json(text) + ",\"written\":" + oracle::Json(sheet.AsString()) +
             ",\"rules\":" + SheetObjectRules(text, sheet) + "}\n";
  }
  oracle::CheckWithOracle("css", lines);
}

// A tag read from a string or an escape may start with a digit, a "." or a sign, as a keyframe step does: written
// raw, "p \"1{}*{color:red}\"" would end its rule and start a universal one, and "\\." would vanish into "*". Only a
// step percentage is written as it was read; both writers keep every rule one rule, for this reader and for
// tinycss2.
TEST(CSSRoundTrip, TagsFromStringsAndEscapesStayInTheirRule) {
  const char16_t* const sheets[] = {
      u"p \"1{}*{color:red}\"{color:blue}",
      u"\\.{color:red} q{top:0}",
      u"p \"-1{}*{top:0}\", \".5{}*{top:0}\"{color:blue}",
      u"p > \"+{}*{top:0}\" + \"-.5%{}*{x:y}\"{color:blue}",
      u"\"50%\"{color:blue} \\31 2{top:0}",
      (u"@keyframes k { \"5{}*{color:red}\" { top: 0 } 50% { top: 1px } 12.5%, -.5% { left: 0 } 1e2% { top: 2px } "
       u"\"7%\" { left: 1px } }"),
  };
  std::string lines;
  for (const String text : sheets) {
    const String written = StyleSheetAsText(text);
    EXPECT_EQ(U8(SheetCanon(written)), U8(SheetCanon(text))) << "written: " << U8(written);
    lines += "{\"input\":" + oracle::Json(text) + ",\"written\":" + oracle::Json(written) +
             ",\"rules\":" + EngineRules(text) + "}\n";
    TCSSStyleSheet first;
    first.Parse(text, -1);
    const String objectText = first.AsString();
    TCSSStyleSheet second;
    second.Parse(objectText, -1);
    EXPECT_EQ(U8(SheetObjectCanon(second)), U8(SheetObjectCanon(first))) << "written: " << U8(objectText);
    EXPECT_EQ(U8(SheetExtrasCanon(second)), U8(SheetExtrasCanon(first))) << "written: " << U8(objectText);
    lines += "{\"input\":" + oracle::Json(text) + ",\"written\":" + oracle::Json(objectText) +
             ",\"rules\":" + SheetObjectRules(text, first) + "}\n";
  }
  oracle::CheckWithOracle("css", lines);
}

}  // namespace
}  // namespace ht
