#include "platform/rtl/unicode.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ht {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar value at s[i]. Returns the value, or nullopt for an ill-formed subpart, and advances i past
// what was consumed (the maximal subpart of an ill-formed sequence, at least one byte).
std::optional<char32_t> DecodeUtf8(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return std::nullopt;
  }
  ++i;
  for (int k = 0; k < need; ++k) {
    if (i >= s.size()) return std::nullopt;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < lo || b > hi) return std::nullopt;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

}  // namespace

void AppendCodePoint(String& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x10000) {
    out.push_back(static_cast<Char>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<Char>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<Char>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendCodePointUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

String Utf8ToUtf16(std::string_view utf8) {
  // Reserved once at its largest size (never more UTF-16 units than bytes) and filled from a small buffer: a large
  // text's pages are then written once (sizing it with resize would clear them first), and no character pays a
  // capacity check. Text is mostly ASCII, taken sixteen bytes at a time; a byte below 0x80 never belongs to another
  // character, so everything else goes through the decoders.
  String out;
  out.reserve(utf8.size());
  constexpr size_t kChunk = 1024;
  Char chunk[kChunk];
  size_t n = 0;
  const auto* const b = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t size = utf8.size();
  size_t i = 0;
  while (i < size) {
    // Room for sixteen units and one more character (a surrogate pair) before every step.
    if (kChunk - n < 18) {
      out.append(chunk, n);
      n = 0;
    }
#if defined(__SSE2__)
    // Sixteen bytes widened in two steps; the ASCII ones before the first other byte are kept (the units after it
    // are written over), so a character outside ASCII costs no more than its own decoding.
    if (size - i >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      const __m128i zero = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i*>(chunk + n), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(chunk + n + 8), _mm_unpackhi_epi8(v, zero));
      const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
      const unsigned ascii = high == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(high));
      n += ascii;
      i += ascii;
      if (ascii == 16) continue;
    } else
#endif
    {
      if (size - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, b + i, 8);
        if ((word & 0x8080808080808080ull) == 0) {
          for (int k = 0; k < 8; ++k) chunk[n + k] = b[i + k];
          n += 8;
          i += 8;
          continue;
        }
      }
      if (b[i] < 0x80) {
        chunk[n++] = b[i++];
        continue;
      }
    }
    // Two-byte sequences (Latin, Greek, Cyrillic, Hebrew, Arabic ...) without the general decoder.
    if (b[i] >= 0xC2 && b[i] <= 0xDF && i + 1 < size && (b[i + 1] & 0xC0) == 0x80) {
      chunk[n++] = static_cast<Char>(((b[i] & 0x1F) << 6) | (b[i + 1] & 0x3F));
      i += 2;
      continue;
    }
    const auto cp = DecodeUtf8(utf8, i);
    char32_t c = cp ? *cp : kReplacement;
    if (c >= 0x10000) {
      c -= 0x10000;
      chunk[n++] = static_cast<Char>(0xD800 + (c >> 10));
      chunk[n++] = static_cast<Char>(0xDC00 + (c & 0x3FF));
    } else {
      chunk[n++] = static_cast<Char>(c);
    }
  }
  out.append(chunk, n);
  return out;
}

std::optional<String> Utf8ToUtf16Strict(std::string_view utf8) {
  String out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    auto cp = DecodeUtf8(utf8, i);
    if (!cp) return std::nullopt;
    AppendCodePoint(out, *cp);
  }
  return out;
}

namespace {
template <bool Strict>
std::optional<UTF8String> EncodeUtf8(StringView text) {
  // As the decoder: reserved for the ASCII size, filled from a small buffer, ASCII taken four units at a time.
  UTF8String out;
  out.reserve(text.size());
  constexpr size_t kChunk = 1024;
  char chunk[kChunk];
  size_t n = 0;
  const size_t size = text.size();
  for (size_t i = 0; i < size;) {
    // Room for four units' bytes before every step.
    if (kChunk - n < 8) {
      out.append(chunk, n);
      n = 0;
    }
    if (size - i >= 4 && (text[i] | text[i + 1] | text[i + 2] | text[i + 3]) < 0x80) {
      for (int k = 0; k < 4; ++k) chunk[n + k] = static_cast<char>(text[i + k]);
      n += 4;
      i += 4;
      continue;
    }
    char32_t c = text[i++];
    if (c < 0x80) {
      chunk[n++] = static_cast<char>(c);
      continue;
    }
    if (IsHighSurrogate(static_cast<Char>(c)) && i < size && IsLowSurrogate(text[i])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i] - 0xDC00);
      ++i;
    } else if (IsSurrogate(static_cast<Char>(c))) {
      if (Strict) return std::nullopt;
      c = kReplacement;
    }
    if (c < 0x800) {
      chunk[n++] = static_cast<char>(0xC0 | (c >> 6));
      chunk[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      chunk[n++] = static_cast<char>(0xE0 | (c >> 12));
      chunk[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      chunk[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      chunk[n++] = static_cast<char>(0xF0 | (c >> 18));
      chunk[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      chunk[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      chunk[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out.append(chunk, n);
  return out;
}
}  // namespace

UTF8String Utf16ToUtf8(StringView text) { return *EncodeUtf8<false>(text); }
std::optional<UTF8String> Utf16ToUtf8Strict(StringView text) { return EncodeUtf8<true>(text); }

}  // namespace ht
