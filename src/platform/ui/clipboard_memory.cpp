/*
 * Keeps a clipboard in process memory and turns the bytes of text formats into UTF-16. The formats
 * stay in the order given, and an ownership flag decides whether AddFormat extends the set or
 * starts afresh. GetText tries the text targets in turn and takes the first that converts.
 */
#include <algorithm>

#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"

namespace ht {

std::optional<String> ClipboardTextFromTarget(std::string_view Target, std::string_view Data) {
  // Text ends at the first NUL, as X text properties do.
  Data = Data.substr(0, Data.find('\0'));
  if (Target == "STRING") {
    String text;
    text.reserve(Data.size());
    // Latin-1 bytes equal their code points; unsigned char keeps 0xE9 from being sign-extended to
    // 0xFFE9.
    for (unsigned char c : Data) text.push_back(static_cast<Char>(c));
    return text;
  }
  const bool plain = Target == "text/plain;charset=utf-8";
  if (!plain && Target != "UTF8_STRING") return std::nullopt;
  std::optional<String> text = Utf8ToUtf16Strict(Data);
  // UTF8_STRING leaves here with its line ends untouched.
  if (!text || !plain) return text;
  // The MIME text format carries the line ends of whatever system wrote it: GTK turns CR LF and a lone CR into LF.
  String lf;
  lf.reserve(text->size());
  for (size_t i = 0; i < text->size(); ++i) {
    if ((*text)[i] == u'\r') {
      lf.push_back(u'\n');
      // Takes CR LF as one line end: "a\r\nb\rc" becomes "a\nb\nc".
      if (i + 1 < text->size() && (*text)[i + 1] == u'\n') ++i;
    } else {
      lf.push_back((*text)[i]);
    }
  }
  return lf;
}

void THtMemoryClipboard::SetFormats(std::vector<THtClipboardFormat> Formats) {
  FFormats = std::move(Formats);
  FOwned = true;
}

void THtMemoryClipboard::AddFormat(THtClipboardFormat Format) {
  if (!FOwned) FFormats.clear();
  // A replaced target moves to the end of the order.
  FFormats.erase(std::remove_if(FFormats.begin(), FFormats.end(),
                                [&](const THtClipboardFormat& f) { return f.Target == Format.Target; }),
                 FFormats.end());
  FFormats.push_back(std::move(Format));
  FOwned = true;
}

std::vector<std::string> THtMemoryClipboard::Targets() {
  std::vector<std::string> result;
  result.reserve(FFormats.size());
  for (const auto& f : FFormats) result.push_back(f.Target);
  return result;
}

std::optional<std::string> THtMemoryClipboard::GetBytes(std::string_view Target) {
  for (const auto& f : FFormats)
    if (f.Target == Target) return f.Data;
  return std::nullopt;
}

std::optional<String> THtMemoryClipboard::GetText() {
  for (const char* target : {"text/plain;charset=utf-8", "UTF8_STRING", "STRING"})
    if (auto data = GetBytes(target))
      if (auto text = ClipboardTextFromTarget(target, *data)) return text;
  return std::nullopt;
}

}  // namespace ht
