#include "platform/rtl/code_pages.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined stand for the C1 controls of the
// same number, so that every byte survives a round trip through text.
constexpr Char kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte for a character of Windows-1252 or 0 when it has none (0 itself is handled before).
inline char Cp1252Byte(Char c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
  return 0;
}

struct TCodePageName {
  Cardinal CodePage;
  const char* IconvName;
};

// Windows code page numbers to the converter's names (sorted by number). glibc's SHIFT_JIS and GB2312 lack the
// vendor extensions of 932 and 936, hence CP932/CP936.
constexpr TCodePageName kCodePageNames[] = {
    {37, "IBM037"},          {437, "CP437"},          {500, "IBM500"},          {708, "ISO-8859-6"},
    {737, "CP737"},          {775, "CP775"},          {850, "CP850"},           {852, "CP852"},
    {855, "CP855"},          {857, "CP857"},          {858, "CP858"},           {860, "CP860"},
    {861, "CP861"},          {862, "CP862"},          {863, "CP863"},           {864, "CP864"},
    {865, "CP865"},          {866, "CP866"},          {869, "CP869"},           {870, "IBM870"},
    {874, "CP874"},          {875, "CP875"},          {932, "CP932"},           {936, "CP936"},
    {949, "CP949"},          {950, "BIG5-HKSCS"},     {1026, "IBM1026"},        {1047, "IBM1047"},
    {1140, "IBM1140"},       {1141, "IBM1141"},       {1142, "IBM1142"},        {1143, "IBM1143"},
    {1144, "IBM1144"},       {1145, "IBM1145"},       {1146, "IBM1146"},        {1147, "IBM1147"},
    {1148, "IBM1148"},       {1149, "IBM1149"},       {1200, "UTF-16LE"},       {1201, "UTF-16BE"},
    {1250, "CP1250"},        {1251, "CP1251"},        {1252, "CP1252"},         {1253, "CP1253"},
    {1254, "CP1254"},        {1255, "CP1255"},        {1256, "CP1256"},         {1257, "CP1257"},
    {1258, "CP1258"},        {1361, "JOHAB"},         {10000, "MACINTOSH"},     {10007, "MAC-CYRILLIC"},
    {10029, "MAC-CENTRALEUROPE"}, {10079, "MAC-IS"},  {10081, "MACTURKISH"},    {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},     {20127, "ASCII"},        {20866, "KOI8-R"},        {20932, "EUC-JP"},
    {20936, "GB2312"},       {21866, "KOI8-U"},       {28591, "ISO-8859-1"},    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},   {28594, "ISO-8859-4"},   {28595, "ISO-8859-5"},    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},   {28598, "ISO-8859-8"},   {28599, "ISO-8859-9"},    {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},  {38598, "ISO-8859-8"},   {50220, "ISO-2022-JP"},   {50221, "ISO-2022-JP"},
    {50222, "ISO-2022-JP"},  {50225, "ISO-2022-KR"},  {51932, "EUC-JP"},        {51936, "EUC-CN"},
    {51949, "EUC-KR"},       {54936, "GB18030"},      {65000, "UTF-7"},         {65001, "UTF-8"},
};

const char* IconvNameOf(Cardinal codePage) {
  auto it = std::lower_bound(std::begin(kCodePageNames), std::end(kCodePageNames), codePage,
                             [](const TCodePageName& e, Cardinal cp) { return e.CodePage < cp; });
  return (it != std::end(kCodePageNames) && it->CodePage == codePage) ? it->IconvName : nullptr;
}

// Code units go to and from the converter in the machine's order.
constexpr const char* kUtf16Native = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Converters are expensive to open, and one must not be used by two threads at once: a small pool hands each
// conversion a converter of its own and takes it back afterwards.
struct TPooledConverter {
  Cardinal CodePage;
  bool Encode;  // text to bytes
  iconv_t Handle;
};
constexpr std::size_t kMaxPooledConverters = 16;
std::mutex gPoolLock;
std::vector<TPooledConverter>* gPool = nullptr;  // created on first use while the layer runs, freed at shut-down
bool gPoolOpen = false;                          // from RtlStartup to the last RtlShutdown; guarded by gPoolLock

iconv_t TakeConverter(Cardinal codePage, bool encode, const char* name) {
  {
    std::lock_guard<std::mutex> lock(gPoolLock);
    if (gPool) {
      for (std::size_t i = gPool->size(); i-- > 0;) {
        if ((*gPool)[i].CodePage == codePage && (*gPool)[i].Encode == encode) {
          iconv_t h = (*gPool)[i].Handle;
          gPool->erase(gPool->begin() + static_cast<std::ptrdiff_t>(i));
          return h;
        }
      }
    }
  }
  return encode ? iconv_open(name, kUtf16Native) : iconv_open(kUtf16Native, name);
}

void ReturnConverter(Cardinal codePage, bool encode, iconv_t h) {
  iconv(h, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
  {
    std::lock_guard<std::mutex> lock(gPoolLock);
    // A conversion that ends after the shut-down closes its converter rather than making a new pool, which
    // nothing would free.
    if (gPoolOpen && !gPool) gPool = new std::vector<TPooledConverter>();
    if (gPool && gPool->size() < kMaxPooledConverters) {
      gPool->push_back({codePage, encode, h});
      return;
    }
  }
  iconv_close(h);
}

// Holds a pooled converter for one conversion.
class TConverter {
 public:
  TConverter(Cardinal codePage, bool encode) : FCodePage(codePage), FEncode(encode) {
    const char* name = IconvNameOf(codePage);
    FHandle = name ? TakeConverter(codePage, encode, name) : reinterpret_cast<iconv_t>(-1);
    if (FHandle == reinterpret_cast<iconv_t>(-1)) throw EEncodingError(String(u"Invalid code page"));
  }
  ~TConverter() { ReturnConverter(FCodePage, FEncode, FHandle); }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;
  iconv_t Handle() const { return FHandle; }

 private:
  Cardinal FCodePage;
  bool FEncode;
  iconv_t FHandle;
};

Cardinal Normalize(Cardinal codePage) {
  // The platform's "current code page" numbers mean the system code page here.
  return (codePage == 0 || codePage == 3) ? CP_ACP : codePage;
}

String DecodeUtf16(std::string_view bytes, bool bigEndian) {
  String out;
  out.reserve(bytes.size() / 2 + 1);
  std::size_t n = bytes.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
    out.push_back(static_cast<Char>(bigEndian ? (a << 8) | b : (b << 8) | a));
  }
  if (bytes.size() & 1) out.push_back(0xFFFD);  // a lone trailing byte
  return out;
}

RawByteString EncodeUtf16(StringView text, bool bigEndian) {
  RawByteString out;
  out.reserve(text.size() * 2);
  for (Char c : text) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    if (bigEndian) {
      out.push_back(hi);
      out.push_back(lo);
    } else {
      out.push_back(lo);
      out.push_back(hi);
    }
  }
  return out;
}

String DecodeIconv(std::string_view bytes, Cardinal codePage) {
  TConverter conv(codePage, false);
  String out;
  out.reserve(bytes.size() + 8);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  Char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(buffer);
    std::size_t outLeft = sizeof buffer;
    std::size_t r = iconv(conv.Handle(), &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, (sizeof buffer - outLeft) / sizeof(Char));
    if (r != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // An undecodable byte becomes U+FFFD and decoding goes on after it; a sequence cut off at the end too.
    out.push_back(0xFFFD);
    // Some converters (glibc's CP949) report a bad sequence after consuming it, so nothing may be left to skip.
    if (errno == EINVAL || inLeft == 0) break;
    ++in;
    --inLeft;
  }
  // Flush a pending shift state.
  char* outPtr = reinterpret_cast<char*>(buffer);
  std::size_t outLeft = sizeof buffer;
  iconv(conv.Handle(), nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, (sizeof buffer - outLeft) / sizeof(Char));
  return out;
}

RawByteString EncodeIconv(StringView text, Cardinal codePage) {
  TConverter conv(codePage, true);
  RawByteString out;
  out.reserve(text.size() + 8);
  char* in = reinterpret_cast<char*>(const_cast<Char*>(text.data()));
  std::size_t inLeft = text.size() * sizeof(Char);
  char buffer[4096];
  // The code page's own question mark (not 0x3F in the EBCDIC pages), converted each time so that a stateful
  // code page switches back to the mode it needs.
  auto appendQuestion = [&]() {
    Char q = u'?';
    char* qIn = reinterpret_cast<char*>(&q);
    std::size_t qLeft = sizeof q;
    char qBuf[16];
    char* qOut = qBuf;
    std::size_t qOutLeft = sizeof qBuf;
    if (iconv(conv.Handle(), &qIn, &qLeft, &qOut, &qOutLeft) == static_cast<std::size_t>(-1))
      out += '?';
    else
      out.append(qBuf, sizeof qBuf - qOutLeft);
  };
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t r = iconv(conv.Handle(), &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    if (r != static_cast<std::size_t>(-1)) continue;
    int err = errno;
    if (err == E2BIG) continue;
    // A character the code page cannot hold (or a lone surrogate) becomes "?"; a pair counts as one character.
    appendQuestion();
    if (err == EINVAL || inLeft < sizeof(Char)) break;
    Char c = *reinterpret_cast<const Char*>(in);
    std::size_t skip = sizeof(Char);
    if (IsHighSurrogate(c) && inLeft >= 2 * sizeof(Char) &&
        IsLowSurrogate(*reinterpret_cast<const Char*>(in + sizeof(Char))))
      skip = 2 * sizeof(Char);
    in += skip;
    inLeft -= skip;
  }
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(conv.Handle(), nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, sizeof buffer - outLeft);
  return out;
}

}  // namespace

Cardinal GetACP() { return CP_ACP; }

RawByteString StringToSystemCodePage(StringView text) {
  RawByteString out(text.size(), '\0');
  std::size_t o = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    Char c = text[i];
    if (c < 0x80) {
      out[o++] = static_cast<char>(c);
      continue;
    }
    char b = Cp1252Byte(c);
    if (b == 0) {
      b = '?';
      if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    }
    out[o++] = b;
  }
  out.resize(o);
  return out;
}

String SystemCodePageToString(std::string_view bytes) {
  String out(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    out[i] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<Char>(b);
  }
  return out;
}

String CodePageToString(std::string_view bytes, Cardinal codePage) {
  codePage = Normalize(codePage);
  switch (codePage) {
    case CP_ACP: return SystemCodePageToString(bytes);
    case CP_UTF8: return Utf8ToUtf16(bytes);
    case CP_UTF16: return DecodeUtf16(bytes, false);
    case CP_UTF16BE: return DecodeUtf16(bytes, true);
    case CP_ISO_8859_1: {
      String out(bytes.size(), u'\0');
      for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
      return out;
    }
    default: break;
  }
  if (bytes.empty()) {
    if (!IsValidCodePage(codePage)) throw EEncodingError(String(u"Invalid code page"));
    return String();
  }
  return DecodeIconv(bytes, codePage);
}

RawByteString StringToCodePage(StringView text, Cardinal codePage) {
  codePage = Normalize(codePage);
  switch (codePage) {
    case CP_ACP: return StringToSystemCodePage(text);
    case CP_UTF8: return Utf16ToUtf8(text);
    case CP_UTF16: return EncodeUtf16(text, false);
    case CP_UTF16BE: return EncodeUtf16(text, true);
    default: break;
  }
  if (text.empty()) {
    if (!IsValidCodePage(codePage)) throw EEncodingError(String(u"Invalid code page"));
    return RawByteString();
  }
  return EncodeIconv(text, codePage);
}

bool IsValidCodePage(Cardinal codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_UTF8:
    case CP_UTF16:
    case CP_UTF16BE:
    case CP_ISO_8859_1:
      return true;
    default:
      break;
  }
  const char* name = IconvNameOf(codePage);
  if (!name) return false;
  iconv_t h = TakeConverter(codePage, false, name);
  if (h == reinterpret_cast<iconv_t>(-1)) return false;
  ReturnConverter(codePage, false, h);
  return true;
}

bool IsAsciiCompatibleCodePage(Cardinal codePage) {
  codePage = Normalize(codePage);
  if (codePage == CP_UTF8 || codePage == CP_ACP) return true;
  // The stateful pages read ASCII bytes as ASCII until an escape or shift byte, after which the same bytes are
  // other characters: UTF-7, the ISO-2022 family, HZ.
  static constexpr Cardinal kStateful[] = {65000, 50220, 50221, 50222, 50225, 50227, 50229, 52936};
  if (std::find(std::begin(kStateful), std::end(kStateful), codePage) != std::end(kStateful)) return false;
  if (codePage == CP_UTF16 || codePage == CP_UTF16BE || !IsValidCodePage(codePage)) return false;
  // Decoding the ASCII range must give it back unchanged, one character per byte: a stateful page (UTF-7, the
  // ISO-2022 family) or one that maps an ASCII byte elsewhere fails here.
  char ascii[128];
  for (int i = 0; i < 128; ++i) ascii[i] = static_cast<char>(i);
  const String text = CodePageToString(std::string_view(ascii, sizeof ascii), codePage);
  if (text.size() != sizeof ascii) return false;
  for (int i = 0; i < 128; ++i)
    if (text[static_cast<std::size_t>(i)] != static_cast<Char>(i)) return false;
  return true;
}

RawByteString StringToAsciiCompatibleCodePage(StringView text, Cardinal codePage) {
  if (IsValidCodePage(Normalize(codePage)) && !IsAsciiCompatibleCodePage(codePage)) {
    char digits[12];
    const auto res = std::to_chars(digits, digits + sizeof digits, codePage);
    throw EEncodingError(u"Code page " + String(digits, res.ptr) + u" is not ASCII compatible");
  }
  return StringToCodePage(text, codePage);
}

// Opens the converter pool; called by RtlStartup.
void CodePagesStartup() {
  std::lock_guard<std::mutex> lock(gPoolLock);
  gPoolOpen = true;
}

// Closes the pooled converters; called by the last RtlShutdown.
void CodePagesShutdown() {
  std::vector<TPooledConverter>* pool;
  {
    std::lock_guard<std::mutex> lock(gPoolLock);
    gPoolOpen = false;
    pool = gPool;
    gPool = nullptr;
  }
  if (!pool) return;
  for (auto& c : *pool) iconv_close(c.Handle);
  delete pool;
}

}  // namespace ht
