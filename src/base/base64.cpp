/*
 * Turns bytes into Base64 text and back. The encoders meet in FastEncode, where a vector loop
 * takes whole 12-byte groups if the processor allows it and the scalar EncodeInto does the rest;
 * BrokenEncode then cuts that flat text into lines. Decoding is one lenient template for 16-bit
 * and 8-bit text, driven by a table built at compile time from the same alphabet. Nothing is
 * remembered between calls.
 */
#include "base/base64.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HT_BASE64_VECTOR 1
#endif

#include "platform/rtl/cpu_features.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kLineLength = 76;

// -1: not a Base64 character (skipped); -2: the padding character.
constexpr std::array<signed char, 256> MakeDecodeTable() {
  std::array<signed char, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  t['='] = -2;
  return t;
}
constexpr auto kDecode = MakeDecodeTable();

// Writes the unbroken encoding of n bytes to out, which has room for ((n + 2) / 3) * 4 characters.
template <typename OutChar>
void EncodeInto(const Byte* in, size_t n, OutChar* out) {
  // Three bytes make one 24-bit number that is cut into four 6-bit indices: 4D 61 6E gives 19, 22,
  // 5, 46, which is "TWFu".
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
    out[0] = static_cast<OutChar>(kAlphabet[v >> 18]);
    out[1] = static_cast<OutChar>(kAlphabet[(v >> 12) & 63]);
    out[2] = static_cast<OutChar>(kAlphabet[(v >> 6) & 63]);
    out[3] = static_cast<OutChar>(kAlphabet[v & 63]);
    out += 4;
  }
  const size_t rest = n - i;
  // One byte left over fills two characters, its low two bits moved to the top of the second
  // index: 4D gives 19 and 16, so "TQ==".
  if (rest == 1) {
    out[0] = static_cast<OutChar>(kAlphabet[in[i] >> 2]);
    out[1] = static_cast<OutChar>(kAlphabet[(in[i] & 3) << 4]);
    out[2] = out[3] = static_cast<OutChar>('=');
  } else if (rest == 2) {
    out[0] = static_cast<OutChar>(kAlphabet[in[i] >> 2]);
    out[1] = static_cast<OutChar>(kAlphabet[((in[i] & 3) << 4) | (in[i + 1] >> 4)]);
    out[2] = static_cast<OutChar>(kAlphabet[(in[i + 1] & 15) << 2]);
    out[3] = static_cast<OutChar>('=');
  }
}

#ifdef HT_BASE64_VECTOR
// Encodes whole groups of 12 bytes into 16 characters each, as long as a 16-byte load stays inside the input;
// returns the number of bytes done. Gives exactly the characters of the scalar loop.
__attribute__((target("ssse3"))) size_t EncodeVector(const Byte* in, size_t n, Char* out) {
  // The arguments run from the highest byte down, so each 32-bit lane receives bytes b, a, c, b of
  // its triple a, b, c.
  const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
  // Entry 0 serves a-z, 1 to 10 the digits, 11 "+", 12 "/" and 13 A-Z; each is the distance from
  // index to character.
  const __m128i shiftLut = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                         '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  const __m128i zero = _mm_setzero_si128();
  size_t done = 0;
  // Each round reads 16 bytes but uses 12. With n = 28 it runs at 0 and 12 and leaves 4 bytes to
  // the scalar loop.
  for (; done + 16 <= n; done += 12, out += 16) {
    __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done)), spread);
    // Four 6-bit indices per 3 bytes, one per output byte.
    const __m128i hi = _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
    // The multiplications act as a different shift for each 16-bit half: right by 10 and 6 above,
    // left by 4 and 8 here.
    const __m128i lo = _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
    const __m128i idx = _mm_or_si128(hi, lo);
    // Index to character: one offset per range (A-Z, a-z, 0-9, +, /).
    __m128i sel = _mm_subs_epu8(idx, _mm_set1_epi8(51));
    // The saturating subtraction gives 0 for both letter ranges, so indices below 26 are moved to
    // entry 13 here.
    sel = _mm_or_si128(sel, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), idx), _mm_set1_epi8(13)));
    const __m128i chars = _mm_add_epi8(_mm_shuffle_epi8(shiftLut, sel), idx);
    // Interleaving with zero bytes widens the 8-bit characters to 16-bit ones.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chars, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(chars, zero));
  }
  return done;
}
#endif

String FastEncode(const Byte* in, size_t n) {
  String out((n + 2) / 3 * 4, u'\0');
  size_t done = 0;
#ifdef HT_BASE64_VECTOR
  if (n >= 16 && CpuHasSSE42()) done = EncodeVector(in, n, out.data());
#endif
  // The vector loop stops on a multiple of 12 bytes, so the tail starts on a whole group and
  // padding can appear only at the very end.
  EncodeInto(in + done, n - done, out.data() + done / 3 * 4);
  return out;
}

String BrokenEncode(const Byte* in, size_t n) {
  const String flat = FastEncode(in, n);
  String out;
  out.reserve(flat.size() + flat.size() / kLineLength * 2);
  for (size_t pos = 0; pos < flat.size(); pos += kLineLength) {
    const size_t len = std::min<size_t>(kLineLength, flat.size() - pos);
    out.append(flat, pos, len);
    // Only a full line gets a break: 57 bytes give exactly 76 characters and one CR LF.
    if (len == kLineLength) out += u"\r\n";
  }
  return out;
}

template <typename InChar>
TBytes Decode(const InChar* s, size_t n) {
  TBytes out;
  out.reserve(n / 4 * 3 + 3);
  uint32_t acc = 0;
  int count = 0;
  for (size_t i = 0; i < n; ++i) {
    // The unsigned form keeps 8-bit characters above 127 from becoming negative table indexes.
    const auto c = static_cast<std::make_unsigned_t<InChar>>(s[i]);
    if (c > 255) continue;
    const int v = kDecode[c];
    if (v == -2) break;
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      out.push_back(static_cast<Byte>(acc >> 16));
      out.push_back(static_cast<Byte>(acc >> 8));
      out.push_back(static_cast<Byte>(acc));
      acc = 0;
      count = 0;
    }
  }
  // Two characters hold 12 bits, of which the low 4 are filler: "TQ" gives 1232, and 1232 >> 4 is
  // 4D again. Three characters hold 18 bits, with 2 of filler.
  if (count == 2) {
    out.push_back(static_cast<Byte>(acc >> 4));
  } else if (count == 3) {
    out.push_back(static_cast<Byte>(acc >> 10));
    out.push_back(static_cast<Byte>(acc >> 2));
  }
  return out;
}

}  // namespace

String BytesToBase64(const TBytes& Bytes) { return BrokenEncode(Bytes.data(), Bytes.size()); }

String StringToBase64(StringView S) {
  const UTF8String utf8 = Utf16ToUtf8(S);
  return BrokenEncode(reinterpret_cast<const Byte*>(utf8.data()), utf8.size());
}

String FastBase64Encode(const TBytes& Bytes) { return FastEncode(Bytes.data(), Bytes.size()); }

String FastBase64Encode(std::string_view Bytes) {
  return FastEncode(reinterpret_cast<const Byte*>(Bytes.data()), Bytes.size());
}

TBytes Base64DecodetoBytes(StringView S) { return Decode(S.data(), S.size()); }

TBytes Base64ToBytes(StringView S) { return Decode(S.data(), S.size()); }

TBytes Base64DecodeRaw(std::string_view S) { return Decode(S.data(), S.size()); }

}  // namespace ht
