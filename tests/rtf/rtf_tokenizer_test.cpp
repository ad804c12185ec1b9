/*
 * Checks how RTF text is cut into tokens, how byte escapes are decoded and how control words are
 * found by name. Tokens builds a TRTFTokenizer, calls NextToken until the end and turns each token
 * into a short string, so a test compares a whole list at once. TokenizerSetup carries the code
 * page, the font's character set and the fallback count that a document would have set. The symbol
 * table, TakeChars and RTFWordOf are tested directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/string_parser.h"
#include "platform/rtl/unicode.h"
#include "rtf/rtf_tokenizer.h"
#include "rtf/rtf_words.h"

namespace ht {
namespace {

struct TokenizerSetup {
  Integer CodePage = 0;
  Integer FontCodePage = 0;  // a selected font's, when not 0
  Integer UnicodeSymbolTail = 1;
};

// The tokens as htcli prints them, the \u fallback skipped as the converter skips it.
std::vector<std::string> Tokens(const std::u16string& Text, TokenizerSetup Setup = {}) {
  TRTFTokenizer tk(Text);
  // The tokenizer is given only a pointer to this font, so the font has to live as long as the
  // loop below.
  TRTFFont font(u"F", Setup.FontCodePage);
  tk.CodePage = Setup.CodePage;
  if (Setup.FontCodePage) tk.Font = &font;
  tk.UnicodeSymbolTail = Setup.UnicodeSymbolTail;
  std::vector<std::string> out;
  while (tk.NextToken()) {
    // A reference to the tokenizer's current token, so what is needed from it is copied into out
    // before the next call.
    const TRTFToken& t = tk.Token;
    switch (t.CType) {
      case rtGroupStart: out.push_back("{"); break;
      case rtGroupEnd: out.push_back("}"); break;
      case rtSemicolon: out.push_back(";"); break;
      case rtControlword:
        out.push_back("word " + Utf16ToUtf8(t.Name) + " " + std::to_string(t.Param));
        if (t.Name == u"u") tk.SkipUnicodeFallback();
        break;
      case rtControlSymbol: out.push_back("symbol " + Utf16ToUtf8(t.Name)); break;
      case rtString: out.push_back("text " + Utf16ToUtf8(t.Name)); break;
      case rtUString: out.push_back("utext " + Utf16ToUtf8(t.Name)); break;
      default: out.push_back("?"); break;
    }
  }
  EXPECT_TRUE(tk.Empty);
  EXPECT_FALSE(tk.NextToken()) << "the end stays the end";
  return out;
}

using V = std::vector<std::string>;

struct TokenCase {
  const char16_t* Text;
  V Expected;
};

TEST(RTFTokenizer, CutsWordsSymbolsGroupsAndRuns) {
  // A word without a number has Param -1, while a lone minus gives 0. One space after a word
  // belongs to it, but after \par and a line break the space is text. Symbols such as \~ join a
  // text already begun and are tokens of their own at its start; a semicolon likewise stands alone
  // only there. In the long number 123456789 is still below the limit, so a tenth digit is taken
  // and "1x" remains. Of the eleven nines nine are taken, one is skipped as the fallback, and one
  // stays as text.
  const TokenCase cases[] = {
      {u"{\\b bold}", {"{", "word b -1", "text bold", "}"}},
      {u"\\fs-20 x", {"word fs -20", "text x"}},
      {u"\\li720x", {"word li 720", "text x"}},
      {u"\\li-x", {"word li 0", "text x"}},
      {u"\\par next", {"word par -1", "text next"}},
      {u"\\par\r\n next", {"word par -1", "text  next"}},
      {u"a\r\nb", {"text ab"}},
      {u"a\rb\nc\n\nd", {"text abcd"}},
      {u"abc;def", {"text abc;def"}},
      {u";abc", {";", "text abc"}},
      {u"x\\~y", {"text x\u00a0y"}},
      {u"\\~y", {"symbol ~", "text y"}},
      {u"\\~ y", {"symbol ~", "text y"}},
      {u"a\\-b\\_c\\\\d\\*e\\{f\\}g\\:h\\|i", {"text a-b_c\\d*e{f}g:h|i"}},
      {u"\\\\x", {"text \\x"}},
      {u"\\-x", {"symbol -", "text x"}},
      {u"a\\par", {"text a", "word par -1"}},
      {u"\\*\\fldinst x", {"symbol *", "word fldinst -1", "text x"}},
      {u"\\\r\nx", {"symbol \r", "text x"}},
      {u"x\\", {"text x", "symbol "}},
      // Digits stop being taken once the value reaches 214748364; the rest is text.
      {u"\\li12345678901x", {"word li 1234567890", "text 1x"}},
      {u"\\u99999999999 z", {"word u 999999999", "text 9 z"}},
      {u"", {}},
      {u"  \r\n\t\x01 ", {}},
      {u"a\u0000b", {"text a"}},
      {u"{}}", {"{", "}", "}"}},
  };
  for (const TokenCase& c : cases) EXPECT_EQ(Tokens(c.Text), c.Expected) << Utf16ToUtf8(c.Text);
}

TEST(RTFTokenizer, HtmlrtfHidesEverythingUpToItsEnd) {
  // Braces in the hidden part give no tokens either, so they cannot open or close a group. Only
  // the closing \htmlrtf0 comes out.
  EXPECT_EQ(Tokens(u"\\htmlrtf {\\b x}\\htmlrtf0 z"), (V{"word htmlrtf 0", "text z"}));
  EXPECT_EQ(Tokens(u"a\\htmlrtf1 b}{\\htmlrtf0 c"), (V{"text a", "word htmlrtf 0", "text c"}));
  EXPECT_EQ(Tokens(u"a\\htmlrtf b"), (V{"text a"})) << "an unended skip hides the rest";
}

TEST(RTFTokenizer, ByteEscapesDecodeTogetherInTheCodePage) {
  // One escape makes the whole run a utext token, including the plain letters before it.
  EXPECT_EQ(Tokens(u"caf\\'e9", {.CodePage = 1252}), (V{"utext caf\u00e9"}));
  EXPECT_EQ(Tokens(u"caf\\'E9!", {}), (V{"utext caf\u00e9!"})) << "no code page: the system's";
  // In code page 932 the two bytes form one character, so neighbouring escapes have to be
  // collected before they are decoded.
  EXPECT_EQ(Tokens(u"\\'82\\'a0", {.CodePage = 932}), (V{"utext \u3042"}));
  EXPECT_EQ(Tokens(u"\\'c0\\'e1", {.CodePage = 1251}), (V{"utext \u0410\u0431"}));
  EXPECT_EQ(Tokens(u"\\'c0", {.CodePage = 1252, .FontCodePage = 1251}), (V{"utext \u0410"}))
      << "the font's character set wins";
  EXPECT_EQ(Tokens(u"\\'c0 \\'c0", {.CodePage = 1251}), (V{"utext \u0410 \u0410"}));
  // The space separates a lead byte from its second byte. Only the number of tokens is checked
  // here, not the text.
  EXPECT_EQ(Tokens(u"\\'82 \\'a0", {.CodePage = 932}).size(), 1u);
  EXPECT_EQ(Tokens(u"\\'80", {.CodePage = 1252}), (V{"utext \u20ac"}));
}

TEST(RTFTokenizer, ByteEscapesCutOffOrInAPageTheSystemLacksLoseNothingElse) {
  // An escape cut off by the end of the input is dropped, while the text before it stays and is
  // still a utext token.
  EXPECT_EQ(Tokens(u"a\\'4"), (V{"utext a"}));
  EXPECT_EQ(Tokens(u"a\\'"), (V{"utext a"}));
  EXPECT_EQ(Tokens(u"a\\'41\\'"), (V{"utext aA"}));
  // For a code page the system lacks, the byte becomes the character of the same number, E0 giving
  // U+00E0.
  EXPECT_EQ(Tokens(u"\\'e0b", {.CodePage = 439}), (V{"utext \u00e0b"}));
  EXPECT_EQ(Tokens(u"\\'e0", {.CodePage = 10001}), (V{"utext \u00e0"}));
  // Counting z as digit 35 gives 35 * 16 + 35 = 595, and its low byte, 83, is S.
  EXPECT_EQ(Tokens(u"\\'zz", {}), (V{"utext S"})) << "any character is taken by the digit formula";
}

TEST(RTFTokenizer, TheSymbolFontMapsEachByte) {
  EXPECT_EQ(Tokens(u"\\'b7\\'d8", {.FontCodePage = 2}), (V{"utext \u2022\u27a2"}));
  // F3 and A0 have no entry in the symbol table and keep their own numbers.
  EXPECT_EQ(Tokens(u"\\'61\\'f3\\'a0", {.FontCodePage = 2}), (V{"utext \u03b1\u00f3\u00a0"}));
}

TEST(RTFTokenizer, SymbolTableInFull) {
  const std::string table =
    "22 2200, 24 2203, 27 220D, 2A 2217, 2D 2212, 40 2245, 41 0391, 42 0392, 43 03A7, 44 0394, 45 0395, 46 03A6, 47 "
    "0393, 48 0397, 49 0399, 4A 03D1, 4B 039A, 4C 039B, 4D 039C, 4E 039D, 4F 039F, 50 03A0, 51 0398, 52 03A1, 53 "
    "03A3, 54 03A4, 55 03A5, 56 03C2, 57 03A9, 58 039E, 59 03A8, 5A 0396, 5C 2234, 5E 22A5, 61 03B1, 62 03B2, 63 "
    "03C7, 64 03B4, 65 03B5, 66 03C6, 67 03B3, 68 03B7, 69 03B9, 6A 03D5, 6B 03BA, 6C 03BB, 6D 03BC, 6E 03BD, 6F "
    "03BF, 70 03C0, 71 03B8, 72 03C1, 73 03C3, 74 03C4, 75 03C5, 76 03D6, 77 03C9, 78 03BE, 79 03C8, 7A 03B6, 7E "
    "223C, A1 03D2, A2 2032, A3 2264, A4 2044, A5 221E, A6 00CA, A7 2663, A8 2666, A9 2665, AA 2660, AB 2194, AC "
    "2190, AD 2191, AE 2192, AF 2193, B2 2033, B3 2265, B4 00D7, B5 221D, B6 2202, B7 2022, B8 00F7, B9 2260, BA "
    "2261, BB 2248, BC 2026, BD 23D0, BE 23AF, BF 21B5, C0 2135, C1 2111, C2 211C, C3 2118, C4 2297, C5 2295, C6 "
    "2205, C7 2229, C8 222A, C9 2283, CA 2287, CB 2284, CC 2282, CD 2286, CE 2208, CF 2209, D0 2220, D1 2207, D2 "
    "00AE, D3 00A9, D4 2122, D5 220F, D6 221A, D7 22C5, D8 27A2, D9 2227, DA 2228, DB 21D4, DC 21D0, DD 21D1, DE "
    "21D2, DF 21D3, E0 25CA, E1 2329, E2 00AE, E3 00A9, E4 2122, E5 2211, E6 239B, E7 239C, E8 239D, E9 23A1, EA "
    "23A2, EB 23A3, EC 23A7, ED 23A8, EE 23A9, EF 23AA, F0 20AC, F1 232A, F2 222B, F4 23AE, F5 2321, F6 239E, F7 "
    "239F, F8 23A0, F9 23A4, FA 23A5, FB 23A6, FC 23AB, FD 23AC, FE 23AD";
  Char expected[256];
  // A byte that the table does not list maps to itself, so this comes before the entries are read.
  for (int b = 0; b < 256; ++b) expected[b] = static_cast<Char>(b);
  // An entry takes 9 characters: two hex digits, a space, four hex digits, a comma and a space.
  // The code therefore starts 3 characters after the byte.
  for (size_t i = 0; i < table.size(); i += 9) expected[std::stoi(table.substr(i, 2), nullptr, 16)] =
      static_cast<Char>(std::stoi(table.substr(i + 3, 4), nullptr, 16));
  for (int b = 0; b < 256; ++b) EXPECT_EQ(SymbolCharToUnicode(static_cast<Byte>(b)), expected[b]) << b;
}

TEST(RTFTokenizer, UnicodeFallbackSkipsItsCharacters) {
  // A \' escape counts as one fallback character, although it is four characters long in the text.
  EXPECT_EQ(Tokens(u"\\u8364\\'80x"), (V{"word u 8364", "text x"}));
  EXPECT_EQ(Tokens(u"\\u8364?x"), (V{"word u 8364", "text x"}));
  EXPECT_EQ(Tokens(u"\\u1055?\\u1088?"), (V{"word u 1055", "word u 1088"}));
  EXPECT_EQ(Tokens(u"\\u1055\\'cf\\'d0x", {.UnicodeSymbolTail = 2}), (V{"word u 1055", "text x"}));
  // With a count of 0 only the space that ends the word is dropped.
  EXPECT_EQ(Tokens(u"\\u1055 ab", {.UnicodeSymbolTail = 0}), (V{"word u 1055", "text ab"}));
  EXPECT_EQ(Tokens(u"\\u1055 ab", {.UnicodeSymbolTail = 5}), (V{"word u 1055"})) << "never past the end";
  // An escape cut off by the end still counts as the fallback and leaves no text behind.
  EXPECT_EQ(Tokens(u"\\u1055\\'c", {.UnicodeSymbolTail = 1}), (V{"word u 1055"}));
}

TEST(RTFTokenizer, TakeCharsStopsAtTheEnd) {
  TRTFTokenizer tk(String(u"\\bin5 abc"));
  ASSERT_TRUE(tk.NextToken());
  // Only three characters follow the space that ends the word, so fewer than the five asked for
  // come back.
  EXPECT_EQ(tk.TakeChars(5), u"abc");
  // A negative count takes nothing.
  EXPECT_EQ(tk.TakeChars(-3), u"");
  EXPECT_FALSE(tk.NextToken());
}

// Every word is found by its exact name only: the shortest and longest names, names that share a length and an
// initial, a capital inside a name, and names one letter off, shorter or longer than any word.
TEST(RTFWords, FindsExactlyTheKnownWords) {
  using namespace rtf;
  // The lookup respects case, so clwWidth is found and clwwidth is not. rtf itself is not among
  // the known words and gives rwNone.
  const struct {
    const char16_t* Name;
    TRTFWord Word;
  } cases[] = {
      {u"b", rwB},
      {u"u", rwU},
      {u"contextualspace", rwContextualspace},
      {u"brdrb", rwBrdrb},
      {u"brdrl", rwBrdrl},
      {u"brdrr", rwBrdrr},
      {u"brdrs", rwBrdrs},
      {u"brdrt", rwBrdrt},
      {u"brdrw", rwBrdrw},
      {u"brdrdashdd", rwBrdrdashdd},
      {u"clwWidth", rwClwWidth},
      {u"clftsWidth", rwClftsWidth},
      {u"blue", rwBlue},
      {u"par", rwPar},
      {u"pard", rwPard},
      {u"", rwNone},
      {u"B", rwNone},
      {u"clwwidth", rwNone},
      {u"brdrx", rwNone},
      {u"parx", rwNone},
      {u"pa", rwNone},
      {u"contextualspaces", rwNone},
      {u"zz", rwNone},
      {u"rtf", rwNone},
      {u"1", rwNone},
  };
  for (const auto& c : cases) EXPECT_EQ(RTFWordOf(c.Name), c.Word) << Utf16ToUtf8(c.Name);
}

}  // namespace
}  // namespace ht
