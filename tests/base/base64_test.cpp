/*
 * Checks the Base64 encoders and the decoder against known pairs, against each other and against a
 * slow reference encoder. FastBase64Encode gives one unbroken string and BytesToBase64 adds CR LF
 * after each 76 characters, so the cases relate the two by cutting the flat text or by stripping
 * the breaks. Random data comes from fixed seeds, which makes a failure repeatable. One case
 * switches the CPU features, a setting that outlives the test unless it is reset.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/rtl/cpu_features.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

TBytes B(std::string_view s) { return TBytes(s.begin(), s.end()); }
// Widens char by char, which is right only for ASCII, and Base64 text is ASCII.
String A(std::string_view s) { return String(s.begin(), s.end()); }

TEST(Base64Test, StandardVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE\x00\x01", "//4AAQ=="},
  };
  for (const auto& [plain, coded] : cases) {
    // The length stops at the first zero byte. For the case starting with FF it counts 2, and the
    // 2 added here bring in the 00 and 01 behind it.
    const std::string_view p(plain, std::char_traits<char>::length(plain) + (plain[0] == '\xFF' ? 2 : 0));
    EXPECT_EQ(FastBase64Encode(B(p)), A(coded)) << coded;
    EXPECT_EQ(BytesToBase64(B(p)), A(coded)) << coded;
    EXPECT_EQ(Base64DecodetoBytes(A(coded)), B(p)) << coded;
  }
}

TEST(Base64Test, LineBreaksAfterEvery76Characters) {
  const struct {
    size_t bytes;
    std::vector<size_t> lines;  // lengths of the CR LF separated pieces
    bool trailingBreak;
  } cases[] = {
      {54, {72}, false},
      {56, {76}, true},       // padded output of exactly 76 characters
      {57, {76}, true},       // exactly one full line: the break follows it
      {60, {76, 4}, false},
      {114, {76, 76}, true},
      {115, {76, 76, 4}, false},
  };
  for (const auto& c : cases) {
    TBytes data(c.bytes);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<Byte>(i * 7);
    const String text = BytesToBase64(data);
    String expected;
    const String flat = FastBase64Encode(data);
    size_t at = 0;
    // Rebuilds the broken text from the flat one: 60 bytes give 80 characters, cut into 76 and 4
    // with one break between, while 57 bytes give exactly 76 and a break at the end.
    for (size_t i = 0; i < c.lines.size(); ++i) {
      expected += flat.substr(at, c.lines[i]);
      at += c.lines[i];
      if (i + 1 < c.lines.size() || c.trailingBreak) expected += u"\r\n";
    }
    EXPECT_EQ(text, expected) << c.bytes;
    EXPECT_EQ(Base64DecodetoBytes(text), data) << c.bytes;
  }
}

TEST(Base64Test, FastEncoderMatchesTheBrokenOneAndRoundTrips) {
  std::mt19937 rng(7);
  for (size_t n = 0; n < 200; ++n) {
    TBytes data(n);
    for (auto& b : data) b = static_cast<Byte>(rng());
    const String flat = FastBase64Encode(data);
    // Each started group of three bytes takes four characters: for n = 4 that is 6 / 3 * 4 = 8.
    ASSERT_EQ(flat.size(), (n + 2) / 3 * 4);
    String unbroken = BytesToBase64(data);
    std::erase(unbroken, u'\r');
    std::erase(unbroken, u'\n');
    ASSERT_EQ(flat, unbroken);
    ASSERT_EQ(Base64DecodetoBytes(flat), data);
    // The length is passed explicitly because the random bytes may contain zeros.
    ASSERT_EQ(FastBase64Encode(std::string_view(reinterpret_cast<const char*>(data.data()), n)), flat);
  }
}

// The plain three-bytes-at-a-time encoding, written independently of the encoder under test.
String ReferenceBase64(const TBytes& data) {
  static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  String out;
  for (size_t i = 0; i < data.size(); i += 3) {
    const size_t k = std::min<size_t>(3, data.size() - i);
    uint32_t v = uint32_t(data[i]) << 16;
    if (k > 1) v |= uint32_t(data[i + 1]) << 8;
    if (k > 2) v |= data[i + 2];
    // k bytes fill k + 1 characters and the rest is padding. For "f" (0x66) k is 1: the top six
    // bits are 25, Z, the next six are 32, g, and then come two equals signs.
    for (size_t j = 0; j < 4; ++j) out += j <= k ? Char(abc[(v >> (18 - 6 * j)) & 63]) : u'=';
  }
  return out;
}

TEST(Base64Test, VectorAndScalarPathsAgree) {
  std::mt19937 rng(3);
  for (const bool vector : {true, false}) {
    // The first round turns all three features on and the second turns them all off, which leaves
    // the scalar path.
    SetCpuFeaturesForTesting(vector, vector, vector);
    for (const size_t n : {size_t(11), size_t(12), size_t(13), size_t(15), size_t(16), size_t(17), size_t(28),
                           size_t(100), size_t(4099)}) {
      TBytes data(n);
      for (auto& b : data) b = static_cast<Byte>(rng());
      EXPECT_EQ(FastBase64Encode(data), ReferenceBase64(data)) << n << " vector=" << vector;
    }
    // Every 6-bit value in every lane.
    TBytes all(48 * 4);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<Byte>(i * 4 + i / 64);
    EXPECT_EQ(FastBase64Encode(all), ReferenceBase64(all));
  }
  // The last round left every feature off, and later tests would run that way without this call.
  // The checks above are EXPECT, so a mismatch does not skip it.
  ResetCpuFeaturesForTesting();
}

TEST(Base64Test, StringToBase64EncodesUtf8) {
  // U+00E9 is the two bytes C3 A9 in UTF-8, hence three characters and one padding sign.
  EXPECT_EQ(StringToBase64(u"\u00E9"), u"w6k=");
  EXPECT_EQ(StringToBase64(u"user:pass"), u"dXNlcjpwYXNz");
}

TEST(Base64Test, DecoderIsLenient) {
  const std::pair<String, std::string> cases[] = {
      {u"Zm9v\r\nYmFy", "foobar"},      // line breaks skipped
      {u" Zm 9v\tYg = = ", "foob"},     // blanks skipped
      {u"Zm9vYg", "foob"},              // missing padding
      {u"Zm9vY", "foo"},                // a lone last character carries no byte
      {u"Zm8=Zm9v", "fo"},              // padding ends the data
      {u"Zm\u00E99v\uFFFF", "foo"},     // characters outside the alphabet
      {u"====", ""},
      {u"!!!", ""},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(Base64DecodetoBytes(text), B(bytes)) << Utf16ToUtf8(text);
  EXPECT_EQ(Base64DecodeRaw("Zm9v\nYmFy"), B("foobar"));
}

}  // namespace
}  // namespace ht
