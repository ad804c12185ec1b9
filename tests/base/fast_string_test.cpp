#include "base/fast_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using Chunk = detail::TTextChunk<Char>;

std::vector<const Chunk*> ChunksOf(const TFastString& S) {
  std::vector<const Chunk*> Result;
  for (const Chunk* C = &S.Chunks().First(); C; C = C->Next) Result.push_back(C);
  return Result;
}

// Text spread over chunks of four units: "abc" | "defg" | "hi".
void FillThreeChunks(TFastString& S) { S.Add(u"abc").Add(u"defg").Add(u"hi"); }

TEST(FastString, AppendedTextNeverMoves) {
  TFastString S(4);
  S.Add(u"abc");
  const Char* First = S.Chunks().First().Buffer;
  S.Add(u"de");  // does not fit behind abc: goes whole into a new chunk
  auto C = ChunksOf(S);
  ASSERT_EQ(C.size(), 2u);
  EXPECT_EQ(C[0]->Length, 3);
  EXPECT_EQ(C[0]->Capacity, 4);
  EXPECT_EQ(C[1]->Length, 2);
  EXPECT_EQ(C[1]->Capacity, 4);
  EXPECT_EQ(C[0]->Buffer, First);
  EXPECT_EQ(S.AsString(), u"abcde");
  S.Add(u"0123456789");  // longer than the chunk size: a chunk of exactly its length
  C = ChunksOf(S);
  ASSERT_EQ(C.size(), 3u);
  EXPECT_EQ(C[2]->Capacity, 10);
  S.Add2Char(u'x', u'y');  // both go into the next chunk
  C = ChunksOf(S);
  ASSERT_EQ(C.size(), 4u);
  EXPECT_EQ(C[3]->Length, 2);
  S.AddChar(u'z').AddSpaces(2).AddSpaces(-1).Add(u"", 0).Add(StringView());
  EXPECT_EQ(S.AsString(), u"abcde0123456789xyz  ");
  EXPECT_EQ(S.TotalLength(), 20);
  S.Clear();
  EXPECT_EQ(S.TotalLength(), 0);
  EXPECT_EQ(S.Chunks().First().Capacity, 0);
  S.Add(u"again");
  EXPECT_EQ(S.AsString(), u"again");
}

TEST(FastString, Integers) {
  struct {
    Int64 Value;
    const char16_t* Text;
  } const Cases[] = {
      {0, u"0"},           {7, u"7"},           {10, u"10"},
      {99, u"99"},         {100, u"100"},       {-5, u"-5"},
      {12345, u"12345"},   {INT_MAX, u"2147483647"}, {INT_MIN, u"-2147483648"},
      {INT64_MIN, u"-9223372036854775808"},
  };
  for (const auto& C : Cases) {
    TFastString S(4);
    if (C.Value >= INT_MIN && C.Value <= INT_MAX)
      S.Add(static_cast<Integer>(C.Value));
    else
      S.Add(C.Value);
    EXPECT_EQ(S.AsString(), C.Text) << C.Value;
    TFastRawString R(4);
    if (C.Value >= INT_MIN && C.Value <= INT_MAX) {
      R.AddInt(static_cast<Integer>(C.Value));
      EXPECT_EQ(R.AsString(), Utf16ToUtf8(C.Text));
    }
  }
}

TEST(FastString, Decimals) {
  struct {
    double Value;
    Integer Digits;
    const char16_t* Text;
  } const Cases[] = {
      {0.5, 2, u".5"},     {2.5, 0, u"2"},          {3.5, 0, u"4"},     {1.999, 2, u"2"},
      {-0.004, 2, u"0"},   {0.006, 2, u".01"},      {-0.25, 2, u"-.25"}, {0.05, 2, u".05"},
      {12.5, 1, u"12.5"},  {1.50, 2, u"1.5"},       {-0.3, 0, u"0"},    {-12.75, 3, u"-12.75"},
      {1.0625, 4, u"1.0625"}, {100, 2, u"100"},     {-7, 3, u"-7"},     {0.001, 3, u".001"},
      // 0.005 * 100 rounds to the even 0: a plain 0, never an empty text or a lone point.
      {0.005, 2, u"0"},
      // Digits beyond 8 are 8, below 0 are 0: the point must agree with the scale.
      {0.123456789, 9, u".12345679"}, {1.4, -1, u"1"},
      // Beyond the 32-bit range the value stays whole.
      {5e12, 2, u"5000000000000"}, {5e9 + 0.25, 2, u"5000000000.25"},
      {std::nan(""), 2, u"0"},
  };
  for (const auto& C : Cases) {
    TFastString S(64);
    S.Add(C.Value, C.Digits);
    EXPECT_EQ(S.AsString(), C.Text) << C.Value << " digits " << C.Digits;
  }
  TFastString Infinite;
  Infinite.Add(HUGE_VAL, 2).Add(-HUGE_VAL, 0);  // bounded output, no crash
  EXPECT_GT(Infinite.TotalLength(), 0);
}

TEST(FastString, PrependAndGrab) {
  TFastString S(8);
  S.Add(u"world");
  const Char* Old = S.Chunks().First().Buffer;
  S.Prepend(u"hello ");
  EXPECT_EQ(S.AsString(), u"hello world");
  EXPECT_EQ(ChunksOf(S)[1]->Buffer, Old);
  S.Add(u"!");
  EXPECT_EQ(S.AsString(), u"hello world!");
  EXPECT_EQ(S.TotalLength(), 12);

  TFastString Empty(8);
  Empty.Prepend(u"x");
  Empty.Add(u"y");
  EXPECT_EQ(Empty.AsString(), u"xy");

  // A single chunk under half full is copied and left as it was.
  TFastString Small(16);
  Small.Add(u"tiny");
  S.Grab(Small);
  EXPECT_EQ(Small.AsString(), u"tiny");
  EXPECT_EQ(S.AsString(), u"hello world!tiny");

  // Otherwise the chunks are taken over without copying and the source is left empty and usable.
  TFastString Big(4);
  FillThreeChunks(Big);
  const Char* BigFirst = Big.Chunks().First().Buffer;
  S.Grab(Big);
  EXPECT_EQ(S.AsString(), u"hello world!tinyabcdefghi");
  EXPECT_EQ(S.TotalLength(), 25);
  EXPECT_EQ(Big.TotalLength(), 0);
  bool Shared = false;
  for (const Chunk* C : ChunksOf(S)) Shared |= C->Buffer == BigFirst;
  EXPECT_TRUE(Shared);
  S.Add(u"+");
  EXPECT_EQ(S.LastChar(), u'+');
  Big.Add(u"reused");
  EXPECT_EQ(Big.AsString(), u"reused");
  EXPECT_EQ(S.AsString(), u"hello world!tinyabcdefghi+");

  TFastString Fresh(4);
  Fresh.Grab(S);  // into an empty builder
  EXPECT_EQ(Fresh.AsString(), u"hello world!tinyabcdefghi+");
  Fresh.Grab(Fresh);  // itself: doubles the text
  EXPECT_EQ(Fresh.TotalLength(), 52);
}

TEST(FastString, DeleteAndTrim) {
  TFastString S(4);
  FillThreeChunks(S);
  S.DeletefromEnd(1);
  EXPECT_EQ(S.AsString(), u"abcdefgh");
  S.DeletefromEnd(3);  // beyond the tail
  EXPECT_EQ(S.AsString(), u"abcde");
  S.DeletefromEnd(0);
  S.DeletefromEnd(-4);  // a negative count never lengthens the text
  EXPECT_EQ(S.AsString(), u"abcde");
  S.DeletefromEnd(100);
  EXPECT_EQ(S.AsString(), u"");

  TFastString B(4);
  B.Add(u"ab\t").Add(u" \n  ").Add(u"  ");
  B.TrimTrailingBlanks();
  EXPECT_EQ(B.AsString(), u"ab");

  // Spaces only from the tail; when the tail runs empty every trailing blank goes.
  TFastString One(16);
  One.Add(u"abc\t  ");
  One.TrimTrailingSpaces();
  EXPECT_EQ(One.AsString(), u"abc\t");
  TFastString Two(4);
  Two.Add(u"abc\t").Add(u"   ");
  Two.TrimTrailingSpaces();
  EXPECT_EQ(Two.AsString(), u"abc");
  TFastString None;
  None.TrimTrailingBlanks();
  EXPECT_EQ(None.TotalLength(), 0);
}

TEST(FastString, Queries) {
  TFastString S(4);
  FillThreeChunks(S);  // abc | defg | hi
  EXPECT_TRUE(S.StartsWith(u"abcde"));
  EXPECT_FALSE(S.StartsWith(u"abd"));
  EXPECT_FALSE(S.StartsWith(u""));
  EXPECT_FALSE(S.StartsWith(u"abcdefghij"));
  EXPECT_TRUE(S.EndsWith(u"ghi"));
  EXPECT_TRUE(S.EndsWith(u"hi"));
  EXPECT_TRUE(S.EndsWith(u""));
  EXPECT_FALSE(S.EndsWith(u"ghj"));
  // Occurrences inside one chunk or across two neighbours are found; one spanning three chunks is not.
  EXPECT_EQ(S.PosOf(u"b"), 2);
  EXPECT_EQ(S.PosOf(u"cd"), 3);
  EXPECT_EQ(S.PosOf(u"gh"), 7);
  EXPECT_EQ(S.PosOf(u"fg"), 6);
  EXPECT_EQ(S.PosOf(u"cdefgh"), 0);
  EXPECT_EQ(S.PosOf(u"x"), 0);
  EXPECT_EQ(S.PosOf(u""), 0);
  EXPECT_EQ(S.PosOf(u"abcdefghij"), 0);

  String Out;
  S.ToStringFrom(Out, 1);
  EXPECT_EQ(Out, S.AsString());
  S.ToStringFrom(Out, S.TotalLength());
  EXPECT_EQ(Out, u"i");
  S.ToStringFrom(Out, -3);
  EXPECT_EQ(Out, u"abcdefghi");
  S.ToStringFrom(Out, 5);
  EXPECT_EQ(Out, u"efghi");
  S.ToStringFrom(Out, 10);
  EXPECT_EQ(Out, u"");

  EXPECT_EQ(S.LastChar(), u'i');
  S.DeletefromEnd(2);  // the tail is empty now
  EXPECT_EQ(S.LastChar(), u'g');
  TFastString Empty;
  EXPECT_EQ(Empty.LastChar(), u'\0');
  EXPECT_FALSE(Empty.EndsWith(u""));
  TFastString One;
  One.AddChar(u'q');
  EXPECT_TRUE(One.EndsWith(u""));
}

TEST(FastString, SaveToBufferAndStream) {
  TFastString S(4);
  S.Add(u"ab").Add(u"\u00e9\u20ac").Add(u"xyz");
  std::vector<Char> Buf(static_cast<size_t>(S.TotalLength()));
  S.SavetoBuffer(Buf.data());
  EXPECT_EQ(String(Buf.begin(), Buf.end()), u"ab\u00e9\u20acxyz");
  TBytesStream Stream;
  S.SavetoStream(Stream);
  const std::vector<Byte> Expected = {'a', 0, 'b', 0, 0xE9, 0, 0xAC, 0x20, 'x', 0, 'y', 0, 'z', 0};
  std::vector<Byte> Got(Stream.Bytes().begin(), Stream.Bytes().begin() + Stream.Size());
  EXPECT_EQ(Got, Expected);
}

TEST(FastRawString, BytesAndUtf8) {
  struct {
    String Text;
    const char* Utf8;
  } const Cases[] = {
      {u"plain ascii", "plain ascii"},
      {u"odd", "odd"},
      {u"\u00e9\u20ac\U0001F600", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {u"ab\u00e9", "ab\xC3\xA9"},
      {u"a" + String(1, Char(0xD83D)), "a\xEF\xBF\xBD"},               // a high surrogate at the end
      {String(1, Char(0xDE00)) + u"b", "\xEF\xBF\xBD" "b"},           // a low surrogate first
      {String(1, Char(0xD83D)) + u"x", "\xEF\xBF\xBD" "x"},           // a high surrogate before a non-surrogate
      {String(1, Char(0xDE00)) + String(1, Char(0xD83D)), "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a pair in the wrong order
      {String(1, Char(0x7FF)) + String(1, Char(0x800)) + String(1, Char(0xFFFF)), "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
  };
  for (const auto& C : Cases) {
    TFastRawString R(4);
    R.AddUTF8(C.Text);
    UTF8String Out;
    R.ToUTF8String(Out);
    EXPECT_EQ(Out, C.Utf8) << Utf16ToUtf8(C.Text);
  }
  TFastRawString R(4);
  R.Add("abc").Add("defg").AddChar('h').Add2Char('i', 'j').AddSpaces(1).AddUTF8(u"");
  EXPECT_EQ(R.AsString(), "abcdefghij ");
  EXPECT_EQ(R.TotalLength(), 11);
  EXPECT_TRUE(R.StartsWith("abcd"));
  EXPECT_FALSE(R.StartsWith(""));
  EXPECT_EQ(R.PosOf("cd"), 3);
  EXPECT_EQ(R.PosOf("\xFF"), 0);
}

}  // namespace
}  // namespace ht
