/*
 * Runs a text cursor, TStringParser, over short literals and checks both what each reader returns
 * and where it leaves the cursor. Positions count from 1, with the end one past the last
 * character, and reads at the end give 0 or an empty string. Most tests build a fresh parser per
 * input, because each reader consumes text and the next call starts where the last one stopped.
 * One long test feeds a large text line by line while giving back the part already read. Failing
 * reads return a default value unless RaiseException is set, which turns them into EConvertError.
 */
#include "base/string_parser.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// With no text the cursor is at the start and at the end together, so First and Empty both hold
// and Pos is 1.
TEST(StringParser, EmptyTextReadsAsEnd) {
  TStringParser P(u"");
  EXPECT_TRUE(P.Empty());
  EXPECT_TRUE(P.First());
  EXPECT_EQ(P.Current(), 0);
  EXPECT_EQ(P.Pos(), 1);
  P.Skip(5);
  P.Skip(-5);
  EXPECT_EQ(P.Pos(), 1);
  // Starts non-empty to show that ReadWord clears its output when there is nothing to read.
  String s = u"x";
  P.ReadWord(s);
  EXPECT_EQ(s, u"");
  EXPECT_FALSE(P.ReadParam(s));
  EXPECT_EQ(P.ReadInt(), 0);
  EXPECT_EQ(P.ReadNum(), 0);
  EXPECT_EQ(P.Next(), 0);
  EXPECT_EQ(P.Tail(), u"");
}

TEST(StringParser, CursorNeverLeavesTheText) {
  TStringParser P(u"abc");
  P.Skip(10);
  EXPECT_TRUE(P.Empty());
  EXPECT_EQ(P.Pos(), 4);
  EXPECT_EQ(P.Next(), 0);
  P.Skip(-10);  // stepping back stops at the start
  EXPECT_EQ(P.Pos(), 1);
  EXPECT_EQ(P.Current(), u'a');
  // From position 1 a skip of 2 lands on position 3, and Tail includes the character under the
  // cursor.
  P.Skip(2);
  EXPECT_EQ(P.Current(), u'c');
  EXPECT_EQ(P.Tail(), u"c");
}

TEST(StringParser, InnerNulIsAnOrdinaryCharacter) {
  // The explicit length is needed: built from the literal alone, the string would end at the inner
  // U+0000.
  const String text(u"a\0b", 3);
  TStringParser P(text);
  P.Skipto(u'b');
  EXPECT_EQ(P.Pos(), 3);
  TStringParser Q(text);
  String s;
  Q.ReadLn(s);
  EXPECT_EQ(s, text);
}

// Trailing spaces, carriage returns and line feeds go, but a tab ends the trimming. In the second
// text the cursor is at 5 when the text shrinks to three characters, so it is pulled back to the
// new end.
TEST(StringParser, SkipEndBlanksKeepsThePosition) {
  TStringParser P(u"ab \r\n");
  P.Skip(1);
  P.SkipEndBlanks();
  EXPECT_EQ(P.Text(), u"ab");
  EXPECT_EQ(P.Pos(), 2);
  TStringParser Q(u"ab\t  ");
  Q.Skip(4);  // inside the blanks that go
  Q.SkipEndBlanks();
  EXPECT_EQ(Q.Text(), u"ab\t");
  EXPECT_TRUE(Q.Empty());
  EXPECT_EQ(Q.Current(), 0);
  TStringParser R(u" ");
  R.SkipEndBlanks();  // never the first character
  EXPECT_EQ(R.Text(), u" ");
}

TEST(StringParser, WordsParamsAndDelimiters) {
  String s;
  TStringParser P(u"  alpha(beta, gamma)");
  P.ReadWord(s);
  EXPECT_EQ(s, u"alpha");
  EXPECT_EQ(P.Current(), u'(');
  // The opening bracket under the cursor is passed over, and so are the comma and the closing
  // bracket. Blanks inside a parameter stay, hence " gamma".
  ASSERT_TRUE(P.ReadParam(s));
  EXPECT_EQ(s, u"beta");
  ASSERT_TRUE(P.ReadParam(s));
  EXPECT_EQ(s, u" gamma");
  EXPECT_FALSE(P.ReadParam(s));
  EXPECT_TRUE(P.Empty());

  TStringParser Q(u" a , b");
  // Here the cursor ends up behind the comma. The call with false below leaves it on the comma,
  // and there the leading commas become part of the result.
  Q.ReadtoChar(u',', s, true);
  EXPECT_EQ(s, u"a");
  EXPECT_EQ(Q.Tail(), u" b");
  TStringParser R(u",,a,b");
  R.ReadtoChar(u',', s, false);
  EXPECT_EQ(s, u",,a");
  EXPECT_EQ(R.Current(), u',');

  TStringParser T(u"  key: value");
  T.ReadtoChars(TSysCharSet(":;"), s);
  EXPECT_EQ(s, u"key");
  EXPECT_EQ(T.Current(), u':');
  // CharPos counts from the cursor, not from the start of the text: in ": value" the "v" is third.
  // A missing character gives 0.
  EXPECT_EQ(T.CharPos(u'v'), 3);
  EXPECT_EQ(T.CharPos(u'z'), 0);
}

// CR LF, a lone LF and a lone CR each end a line for ReadLn, while Line counts two here because
// the CR before "d" adds nothing.
TEST(StringParser, LinesAndLineCount) {
  TStringParser P(u"a\r\nb\nc\rd");
  String s;
  const char16_t* expected[] = {u"a", u"b", u"c", u"d"};
  for (const auto* e : expected) {
    P.ReadLn(s);
    EXPECT_EQ(s, e);
  }
  EXPECT_TRUE(P.Empty());
  EXPECT_EQ(P.Line(), 2);  // line feeds only
}

// A large text scanned forward gives back what lies behind the cursor: offsets, positions and the line count stay
// those of the whole text, and the text ahead reads on unchanged (the sanitizer builds report any read behind).
TEST(StringParser, ReleasedTextKeepsOffsetsAndLines) {
  String text;
  for (int i = 0; i < 200000; ++i) text += u"line " + IntToStr(i) + u"\n";  // about 2.5 million characters
  // Taken before the move below, since the expected offsets and the later Init need the whole
  // text.
  const String copy = text;
  TStringParser P(std::move(text));
  String s;
  Integer lines = 0;
  for (;;) {
    P.ReleaseBefore(P.p);
    const Integer at = P.Offset();
    P.ReadLn(s);
    // An empty result alone would not prove the end, as a blank line reads the same way. Both
    // conditions are needed.
    if (s.empty() && P.Empty()) break;
    ASSERT_EQ(s, u"line " + IntToStr(lines)) << at;
    ++lines;
    if (lines == 150000) {
      EXPECT_GT(P.ReleasedChars(), 1000000);
      EXPECT_EQ(P.Line(), lines);
      EXPECT_EQ(P.Offset(), static_cast<Integer>(copy.find(u"line 150000\n")));
      P.Skip(-1);  // the one character before the cursor is still there
      EXPECT_EQ(P.Current(), u'\n');
      // Undoes the step back. Otherwise the next ReadLn would start on the line feed and return an
      // empty line.
      P.Skip(1);
    }
  }
  EXPECT_EQ(lines, 200000);
  EXPECT_EQ(P.Line(), 200000);
  EXPECT_EQ(P.Pos(), static_cast<Integer>(copy.size()) + 1);
  // A new text starts whole again.
  P.Init(copy);
  EXPECT_EQ(P.ReleasedChars(), 0);
  EXPECT_EQ(P.Text(), copy);
  // Short texts and positions that do not move keep everything.
  TStringParser Q(u"a\nb");
  Q.ReleaseBefore(Q.pend);
  EXPECT_EQ(Q.ReleasedChars(), 0);
  EXPECT_EQ(Q.Text(), u"a\nb");
}

// The pattern must be given in lower case, as an upper-case one fails even against identical text.
// An empty pattern does not match.
TEST(StringParser, StartsWithLowersOnlyTheText) {
  TStringParser P(u"</SCRIPT>");
  EXPECT_TRUE(P.StartsWith(u"</script>"));
  EXPECT_FALSE(P.StartsWith(u"</SCRIPT>"));
  EXPECT_FALSE(P.StartsWith(u""));
  EXPECT_FALSE(P.StartsWith(u"</script>x"));  // longer than the rest
}

// Blanks and commas before a number are skipped. Reading "2147483647" stops after nine digits and
// leaves the last "7" for the next call. With no digits the result is 0, yet a lone sign is still
// consumed.
TEST(StringParser, IntegerReaders) {
  struct Case {
    const char16_t* text;
    Integer value;
    Char next;
  } cases[] = {
      {u" , -12x", -12, u'x'},
      {u"x", 0, u'x'},
      {u"+7", 7, 0},
      {u"2147483647", 214748364, u'7'},
      {u"-", 0, 0},
  };
  for (const auto& c : cases) {
    TStringParser P(c.text);
    EXPECT_EQ(P.ReadInt(), c.value) << Utf16ToUtf8(c.text);
    EXPECT_EQ(P.Current(), c.next) << Utf16ToUtf8(c.text);
  }
  TStringParser Q(u"-7");
  EXPECT_EQ(Q.ReadInt1(), -7);
  TStringParser H(u"ff 0x1F");
  EXPECT_EQ(H.ReadHex(), 255);
  // ReadHex knows no "0x" prefix: it takes the "0" and stops at the "x".
  EXPECT_EQ(H.ReadHex(), 0);
  EXPECT_EQ(H.Current(), u'x');
  // Both signs are accepted and the minus wins: binary 101 is 5, so the result is -5.
  TStringParser B(u"+-101");
  EXPECT_EQ(B.ReadBin(), -5);
}

TEST(StringParser, RaisingReaders) {
  TStringParser P(u"x");
  P.RaiseException = true;
  try {
    P.ReadInt();
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Incorrect number");
  }
  const char16_t* bad[] = {u"", u"x", u"01", u"1.", u"-"};
  for (const auto* text : bad) {
    TStringParser Q(text);
    Q.RaiseException = true;
    EXPECT_THROW(Q.ReadNumEx(), EConvertError) << Utf16ToUtf8(text);
    // A second parser, because ReadNumEx may have moved the first one before it raised.
    TStringParser R(text);
    R.RaiseException = true;
    Int64 i;
    Double d;
    EXPECT_THROW(R.ReadIntOrFloat(i, d), EConvertError) << Utf16ToUtf8(text);
  }
}

// ReadNum leaves an exponent unread, so "1e3" gives 1 with the cursor on "e", while ReadNumEx
// gives 1000. Fraction digits after the seventh are consumed without counting. ReadNumEx reads
// "1e40" as 1 unless RaiseException is set, in which case the full value comes back.
TEST(StringParser, FloatReaders) {
  struct Case {
    const char16_t* text;
    bool ex;  // ReadNumEx instead of ReadNum
    double value;
    Char next;
  } cases[] = {
      {u"3.14159265", false, 3.1415926, 0},
      {u"-.5", false, -0.5, 0},
      {u"1e3", false, 1, u'e'},
      {u"9999999999", false, 999999999, u'9'},
      {u"1e3", true, 1000, 0},
      {u"1e40", true, 1, 0},
      {u"2e", true, 2, u'e'},
      {u"2.5e-1", true, 0.25, 0},
      {u"+-4", true, -4, 0},
      {u"12345678901234567890", true, 12345678901234567890.0, 0},
      {u"2147483649", true, 2147483649.0, 0},  // the tenth digit passes the 32-bit range
  };
  for (const auto& c : cases) {
    TStringParser P(c.text);
    const double v = c.ex ? P.ReadNumEx() : P.ReadNum();
    EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-12) << Utf16ToUtf8(c.text);
    EXPECT_EQ(P.Current(), c.next) << Utf16ToUtf8(c.text);
  }
  TStringParser R(u"1e40");
  R.RaiseException = true;
  EXPECT_NEAR(R.ReadNumEx(), 1e40, 1e27);
}

// The result is true for an integer in i and false for a float in d. Twenty nines exceed Int64 and
// become a float, as does "5e2" despite its whole value. In "1..2" the two points end the number
// after 1.
TEST(StringParser, IntOrFloat) {
  struct Case {
    const char16_t* text;
    bool isInt;
    Int64 i;
    double d;
    Char next;
  } cases[] = {
      {u"42", true, 42, 0, 0},
      {u"4.2", false, 0, 4.2, 0},
      {u"99999999999999999999", false, 0, 99999999999999999999.0, 0},
      {u"1..2", true, 1, 0, u'.'},
      {u"-3000000000", true, -3000000000LL, 0, 0},
      {u"5e2", false, 0, 500, 0},
      {u"-1.5", false, 0, -1.5, 0},
  };
  for (const auto& c : cases) {
    TStringParser P(c.text);
    Int64 i = -1;
    Double d = 0;
    EXPECT_EQ(P.ReadIntOrFloat(i, d), c.isInt) << Utf16ToUtf8(c.text);
    if (c.isInt)
      EXPECT_EQ(i, c.i) << Utf16ToUtf8(c.text);
    else
      EXPECT_NEAR(d, c.d, std::fabs(c.d) * 1e-12) << Utf16ToUtf8(c.text);
    EXPECT_EQ(P.Current(), c.next) << Utf16ToUtf8(c.text);
  }
}

TEST(StringParser, WordBreakChunks) {
  auto chunks = [](const String& text) {
    TStringParser P(text);
    std::vector<String> out;
    String s;
    // Ends only because each ReadtoWordBreak call moves the cursor forward. Joined together, the
    // chunks give back the whole text.
    while (!P.Empty()) {
      P.ReadtoWordBreak(s);
      out.push_back(s);
    }
    return out;
  };
  EXPECT_EQ(chunks(u"abc def"), (std::vector<String>{u"abc", u" def"}));
  EXPECT_EQ(chunks(u"a-b"), (std::vector<String>{u"a", u"-b"}));
  EXPECT_EQ(chunks(u"中文。"), (std::vector<String>{u"中文", u"。"}));
  EXPECT_EQ(chunks(u"中,x 文字"), (std::vector<String>{u"中,x", u" ", u"文", u"字"}));
}

TEST(StringParser, Operands) {
  String s;
  Boolean isString = false, isAttr = false;
  TStringParser P(u"@href = 'a b[c]' ");
  P.ReadOperand(s, isString, isAttr);
  EXPECT_EQ(s, u"href");
  EXPECT_FALSE(isString);
  EXPECT_TRUE(isAttr);
  P.Skipto(u'\'');
  // Cleared by hand, so the check below shows that a quoted operand does not set it.
  isAttr = false;
  P.ReadOperand(s, isString, isAttr);
  EXPECT_EQ(s, u"a b[c]");
  EXPECT_TRUE(isString);
  EXPECT_FALSE(isAttr);
  // The "=" inside the brackets belongs to the operand, and the one outside ends it.
  TStringParser Q(u"a[x=1]=2");
  Q.ReadOperand(s, isString, isAttr);
  EXPECT_EQ(s, u"a[x=1]");
  TStringParser R(u"'");  // a lone quote
  R.ReadOperand(s, isString, isAttr);
  EXPECT_TRUE(isString);
  EXPECT_EQ(s, u"");
}

// The compatibility ideograph U+F900 counts as CJK, the ideographic full stop U+3002 does not.
TEST(StringParser, CJKTest) {
  EXPECT_TRUE(HasCJKChars(u"ab中"));
  EXPECT_TRUE(HasCJKChars(u"\uF900"));
  EXPECT_FALSE(HasCJKChars(u"abc\u3002"));
}

TEST(StringParser, SharedThroughItsInterface) {
  std::shared_ptr<IStringParser> P = TStringParser::CreateIntf(u"12 34");
  EXPECT_EQ(P->ReadInt(), 12);
  EXPECT_EQ(P->ReadInt(), 34);
  EXPECT_TRUE(P->Empty());
}

}  // namespace
}  // namespace ht
