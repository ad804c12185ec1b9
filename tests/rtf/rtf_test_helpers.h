// Shared helpers of the RTF layer's tests.
#pragma once

#include <string>

#include "base/fast_string.h"
#include "platform/rtl/unicode.h"
#include "rtf/rtf_parser.h"

namespace ht::rtf_test {

// The body HTML (the "<div class="part docbody">" and its content) of a conversion, as UTF-8.
inline std::string Body(const std::u16string& Rtf) {
  TRTFParser parser(Rtf);
  parser.Parse();
  return Utf16ToUtf8(parser.OutStream->AsString());
}

// The inner HTML of the body's paragraphs: Body without the div around them.
inline std::string Paras(const std::u16string& Rtf) {
  std::string b = Body(Rtf);
  const std::string open = "<div class=\"part docbody\">";
  if (b.rfind(open, 0) == 0 && b.size() >= open.size() + 6) b = b.substr(open.size(), b.size() - open.size() - 6);
  return b;
}

inline std::string Style(const std::u16string& Rtf) {
  TRTFParser parser(Rtf);
  parser.Parse();
  return Utf16ToUtf8(parser.Style());
}

// A paragraph as the converter writes it.
inline std::string P(const std::string& Style, const std::string& Html) {
  return "<p class=\"MsoNormal\" style=\"" + Style + "\">" + Html + "</p>";
}

}  // namespace ht::rtf_test
