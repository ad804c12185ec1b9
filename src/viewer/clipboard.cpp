/*
 * Offers HTML, text and pictures on the clipboard under several target names and reads them back
 * in a fixed order of preference. SetHTML hands over its formats in one SetFormats call, while
 * SetImage adds a single one. Most readers take the list of targets first and then ask for bytes,
 * which may still be missing, so an empty result stands for both an absent format and a failed
 * read. HTML comes out of GetHTML with a CF_HTML header whichever target supplied it.
 */
#include "viewer/clipboard.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/url_routines.h"
#include "canvas/images.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"

namespace ht {

namespace {

// Data under this name starts with a header of byte offsets, while kTextHTML is the bare markup.
constexpr std::string_view kHTMLFormat = "HTML Format";
constexpr std::string_view kTextHTML = "text/html";
constexpr std::array<std::string_view, 3> kTextTargets = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"};
// The targets GTK's text request reads (it converts the X text formats; bare "text/plain" and TEXT it does not).
constexpr std::array<std::string_view, 4> kReadableText = {"text/plain;charset=utf-8", "UTF8_STRING",
                                                           "COMPOUND_TEXT", "STRING"};
// BMP counts for HasImage but is absent from the order below, so a clipboard with nothing but a
// BMP makes HasImage true and GetImage empty. GetBitmap reads that one.
constexpr std::array<std::string_view, 4> kImageTargets = {"image/bmp", "image/png", "image/jpeg", "image/gif"};
constexpr std::array<std::string_view, 3> kImageReadOrder = {"image/jpeg", "image/png", "image/gif"};
constexpr std::array<std::string_view, 2> kRTFTargets = {"text/rtf", "application/rtf"};
constexpr std::string_view kMathML = "application/mathml+xml";

THtClipboardService& Service() { return HtClipboardService(); }

// Names are compared exactly, including case and parameters such as the charset.
bool Offers(const std::vector<std::string>& targets, std::string_view target) {
  return std::find(targets.begin(), targets.end(), target) != targets.end();
}
template <size_t N>
bool OffersAny(const std::vector<std::string>& targets, const std::array<std::string_view, N>& wanted) {
  return std::any_of(wanted.begin(), wanted.end(), [&](std::string_view t) { return Offers(targets, t); });
}

// Bytes up to the first NUL, read as UTF-8.
String TextUpToNul(std::string_view bytes) {
  // Without a NUL, find gives npos and substr takes the whole text.
  const size_t nul = bytes.find('\0');
  return Utf8ToUtf16(bytes.substr(0, nul));
}

// Width is a minimum: shorter numbers get leading zeros, longer ones are written in full. The 24
// characters hold the 20 digits of the largest UInt64.
void AppendNumber(std::string& out, UInt64 value, size_t width) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const size_t n = static_cast<size_t>(end - digits);
  if (n < width) out.append(width - n, '0');
  out.append(digits, n);
}

// Zero counts as one digit.
size_t DigitCount(UInt64 value) {
  size_t n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

THtBytes ToBytes(const std::string& s) { return THtBytes(s.begin(), s.end()); }

// Little-endian and read byte by byte, so alignment does not matter. Going through unsigned char
// stops bytes above 127 from extending their sign. The caller must have checked that at + 3 is
// within the bytes.
uint32_t U32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace

// The offsets count bytes, so the fragment must already be UTF-8. SourceURL is copied as it is and
// a line break in it would end its header line, which is why SetHTML passes it through
// ClipboardSourceURL.
RawByteString BuildCFHTML(std::string_view FragmentUtf8, std::string_view SourceURL) {
  static constexpr std::string_view kVersion = "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:";
  static constexpr std::string_view kEndFragment = "\r\nEndFragment:";
  static constexpr std::string_view kSourceURL = "\r\nSourceURL:";
  static constexpr std::string_view kStartMarker = "\r\n<!--StartFragment-->\r\n";
  static constexpr std::string_view kEndMarker = "\r\n<!--EndFragment-->";
  // The header's length depends on the widths of the two numbers in it, which depend on the header's length:
  // widen them until they hold their own offsets (at most a few rounds, since widths only grow).
  const UInt64 fixed = kVersion.size() + kEndFragment.size() + kSourceURL.size() + SourceURL.size() +
                       kStartMarker.size();
  size_t startWidth = 6, endWidth = 6;
  UInt64 start = 0, end = 0;
  for (;;) {
    // With an empty URL the fixed parts take 103 bytes, so two numbers of 6 digits put the start
    // at 115. The fragment "hello" then ends at 115 + 5 + 2 = 122, and the header carries 000115
    // and 000122.
    start = fixed + startWidth + endWidth;
    end = start + FragmentUtf8.size() + 2;  // the CR LF before "<!--EndFragment-->"
    const size_t needStart = std::max<size_t>(6, DigitCount(start));
    const size_t needEnd = std::max<size_t>(6, DigitCount(end));
    if (needStart == startWidth && needEnd == endWidth) break;
    startWidth = needStart;
    endWidth = needEnd;
  }
  RawByteString out;
  out.reserve(static_cast<size_t>(end) + kEndMarker.size());
  out.append(kVersion);
  AppendNumber(out, start, startWidth);
  out.append(kEndFragment);
  AppendNumber(out, end, endWidth);
  out.append(kSourceURL);
  out.append(SourceURL);
  out.append(kStartMarker);
  out.append(FragmentUtf8);
  out.append(kEndMarker);
  return out;
}

RawByteString ClipboardSourceURL(const String& ASourceFile) {
  // Percent-encoding leaves only ASCII characters, so each one is its byte.
  const String encoded = URLEncode(ASourceFile);
  return RawByteString(encoded.begin(), encoded.end());
}

String DecodeClipboardHTML(std::string_view Bytes) {
  String text;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(Bytes[i]); };
  // A byte order mark chooses UTF-16 and its byte order; without one the bytes are read as UTF-8.
  // FF FE 41 00 gives one unit, "A".
  if (Bytes.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
    const bool little = b(0) == 0xFF;
    const size_t units = (Bytes.size() - 2) / 2;  // an odd last byte is no character
    text.resize(units);
    for (size_t i = 0; i < units; ++i) {
      const size_t at = 2 + 2 * i;
      text[i] = little ? static_cast<Char>(b(at) | b(at + 1) << 8) : static_cast<Char>(b(at) << 8 | b(at + 1));
    }
  } else {
    if (Bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) Bytes.remove_prefix(3);
    text = Utf8ToUtf16(Bytes);
  }
  // One closing NUL is a terminator and goes. NULs further in stay.
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

bool IsWholeBMPFile(std::string_view Bytes) {
  const UInt64 size = Bytes.size();
  // The file header of 14 bytes plus the smallest info header of 12. This test must come before
  // the reads below, which do not check bounds themselves.
  if (size < 14 + 12 || Bytes[0] != 'B' || Bytes[1] != 'M') return false;
  const UInt64 fileSize = U32(Bytes, 2);
  const UInt64 offBits = U32(Bytes, 10);
  const UInt64 infoSize = U32(Bytes, 14);
  // The stated file size may be smaller than the data, as extra bytes do no harm, but not larger.
  if (infoSize < 12 || 14 + infoSize > size || fileSize > size) return false;
  // The pixels must start after the headers and within the data. This also keeps size - offBits at
  // the end from wrapping below zero.
  if (offBits < 14 + infoSize || offBits > size) return false;
  Int64 width, height;
  uint32_t bits, compression = 0, imageSize = 0;
  if (infoSize < 40) {
    if (infoSize != 12) return false;  // only the core header is shorter than the information header
    width = U16(Bytes, 18);
    height = U16(Bytes, 20);
    bits = U16(Bytes, 24);
  } else {
    // Both are signed here: a negative height marks rows stored top down. Held in 64 bits, even
    // the lowest 32-bit value can be negated.
    width = static_cast<int32_t>(U32(Bytes, 18));
    height = static_cast<int32_t>(U32(Bytes, 22));
    bits = U16(Bytes, 28);
    compression = U32(Bytes, 30);
    imageSize = U32(Bytes, 34);
  }
  if (width < 0) return false;
  const UInt64 rows = static_cast<UInt64>(height < 0 ? -height : height);
  UInt64 pixelBytes;
  if (imageSize != 0) {
    pixelBytes = imageSize;
  } else if (compression == 0 || compression == 3 || compression == 6) {  // uncompressed, with or without masks
    if (bits == 0 || bits > 64) return false;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 whole words, so 12 bytes.
    const UInt64 stride = (static_cast<UInt64>(width) * bits + 31) / 32 * 4;
    if (rows != 0 && stride > size / rows) return false;  // larger than the bytes can hold, and no overflow
    pixelBytes = stride * rows;
  } else {
    return false;  // compressed pixels without their size
  }
  return pixelBytes <= size - offBits;
}

// With both strings empty an empty list still goes to SetFormats.
void THtClipboard::SetHTML(const String& AHTML, const String& AText, const String& ASourceFile) {
  std::vector<THtClipboardFormat> formats;
  if (!AHTML.empty()) {
    std::string fragment = Utf16ToUtf8(AHTML);
    // Must be built before fragment is moved into the list below.
    RawByteString cfHTML = BuildCFHTML(fragment, ClipboardSourceURL(ASourceFile));
    // The closing NUL comes after the offsets are worked out and is not counted in them.
    // TextUpToNul drops it on reading.
    cfHTML.push_back('\0');
    formats.push_back({std::string(kTextHTML), std::move(fragment)});
    formats.push_back({std::string(kHTMLFormat), std::move(cfHTML)});
  }
  if (!AText.empty()) {
    String text = AText;
    // Text with a CR LF somewhere gets one at its end as well: "a", CR LF, "b" gains a final CR
    // LF, while plain "a" stays as it is. A lone LF does not count as a break here.
    const bool hasLineBreak = text.find(u"\r\n") != String::npos;
    if (hasLineBreak && !(text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)) text += u"\r\n";
    const std::string utf8 = Utf16ToUtf8(text);
    for (std::string_view target : kTextTargets) formats.push_back({std::string(target), utf8});
  }
  Service().SetFormats(std::move(formats));
}

bool THtClipboard::HasHTML() {
  const std::vector<std::string> targets = Service().Targets();
  return Offers(targets, kHTMLFormat) || Offers(targets, kTextHTML);
}

// The offsets in the returned header count UTF-8 bytes, while the String holds UTF-16 units: "é"
// is two of the former and one of the latter. A caller has to convert back to UTF-8 before using
// them. If the first target yields no bytes, the second is tried.
String THtClipboard::GetHTML() {
  THtClipboardService& service = Service();
  const std::vector<std::string> targets = service.Targets();
  if (Offers(targets, kHTMLFormat))
    if (auto bytes = service.GetBytes(kHTMLFormat)) return TextUpToNul(*bytes);
  if (Offers(targets, kTextHTML))
    if (auto bytes = service.GetBytes(kTextHTML))
      return Utf8ToUtf16(BuildCFHTML(Utf16ToUtf8(DecodeClipboardHTML(*bytes)), {}));
  return String();
}

// Tests the names the text request can read, not those SetHTML writes. Bare "text/plain" alone
// gives false, but text put there by SetHTML is found through "UTF8_STRING".
bool THtClipboard::HasText() { return OffersAny(Service().Targets(), kReadableText); }

String THtClipboard::GetText() { return Service().GetText().value_or(String()); }

bool THtClipboard::HasImage() {
  const std::vector<std::string> targets = Service().Targets();
  // A copy that offers RTF beside its picture is treated as rich text, not as an image.
  return OffersAny(targets, kImageTargets) && !OffersAny(targets, kRTFTargets);
}

THtBytes THtClipboard::GetImage() {
  THtClipboardService& service = Service();
  const std::vector<std::string> targets = service.Targets();
  for (std::string_view target : kImageReadOrder) {
    if (!Offers(targets, target)) continue;
    // An offered target with missing or empty data does not end the search; the next one is tried.
    if (auto bytes = service.GetBytes(target); bytes && !bytes->empty()) return ToBytes(*bytes);
  }
  return THtBytes();
}

THtBytes THtClipboard::GetBitmap() {
  THtClipboardService& service = Service();
  if (!service.HasTarget("image/bmp")) return THtBytes();
  auto bytes = service.GetBytes("image/bmp");
  // Truncated or inconsistent data is dropped as a whole, so a caller gets either a BMP that
  // passed the checks or nothing.
  if (!bytes || !IsWholeBMPFile(*bytes)) return THtBytes();
  return ToBytes(*bytes);
}

void THtClipboard::SetImage(THtImage& AImage) {
  // Without data or a stream nothing is added and the clipboard stays as it was. The same goes for
  // a Kind outside the cases below.
  if (!AImage.HasData() || !AImage.GetStream()) return;
  const char* target;
  switch (AImage.Kind) {
    case 2: target = "image/bmp"; break;
    case 3: target = "image/jpeg"; break;
    case 4: target = "image/png"; break;
    case 5: target = "image/gif"; break;
    default: return;
  }
  const THtBytes bytes = AImage.GetBytes();
  Service().AddFormat({target, std::string(bytes.begin(), bytes.end())});
}

bool THtClipboard::HasRTF() { return OffersAny(Service().Targets(), kRTFTargets); }

String THtClipboard::GetRTF() {
  THtClipboardService& service = Service();
  const std::vector<std::string> targets = service.Targets();
  // RTF is bytes (7-bit text with escapes, and raw bytes of the document's code page where a writer left them): they
  // travel one character per byte, as a file conversion reads them, for the converter to decode.
  for (std::string_view target : kRTFTargets)
    if (Offers(targets, target))
      if (auto bytes = service.GetBytes(target)) {
        const std::string_view view(*bytes);
        // Cut at the first NUL while still bytes, so that a terminator and whatever follows it are
        // not converted.
        return SystemCodePageToString(view.substr(0, view.find('\0')));
      }
  return String();
}

bool THtClipboard::HasMathML() { return Service().HasTarget(kMathML); }

String THtClipboard::GetMathML() {
  THtClipboardService& service = Service();
  if (!service.HasTarget(kMathML)) return String();
  auto bytes = service.GetBytes(kMathML);
  // Bytes can be missing even after HasTarget said yes, so the result is tested again.
  return bytes ? TextUpToNul(*bytes) : String();
}

bool THtClipboard::HasEMF() {
  Service().Owned();  // like every operation, this one needs the clipboard (and raises without a display)
  return false;
}

// Empty in step with HasEMF. The Owned call is made for the same reason as there, its result being
// unused.
THtBytes THtClipboard::GetEMF() {
  Service().Owned();
  return THtBytes();
}

}  // namespace ht
