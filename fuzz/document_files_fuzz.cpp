// A document read from hostile bytes through the stream reader (the first byte picks the encoding the caller
// claims), written back by every stream writer and the indented writer, and the bytes read once more; then the rest
// of the input as a data URL in each of its forms. Nothing may crash or hang, every writer must leave Encoding and
// Codepage as they were, and the document's own UTF-8 output must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "markup/html_parser.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), ht::TestCanvasLog()->Enabled = false, true);
  (void)started;
  if (size < 1 || size > 16 * 1024) return 0;
  const ht::THtmlEncoding claimed = static_cast<ht::THtmlEncoding>(data[0] % 4);
  const ht::Integer codePage = data[0] & 0x80 ? 1251 : 0;
  ht::TMemoryStream in;
  in.WriteBuffer(data, static_cast<ht::Int64>(size));
  in.SetPosition(1);
  auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  try {
    doc->LoadfromStream(in, claimed, codePage);
  } catch (const ht::EEncodingError&) {
    return 0;  // damaged text behind a byte-order mark
  }
  const ht::THtmlEncoding encoding = doc->Encoding;
  const ht::Integer page = doc->Codepage;
  ht::TMemoryStream utf8;
  for (ht::THtmlEncoding e : {ht::heDefault, ht::heUTF8, ht::heUTF16, ht::heANSI}) {
    ht::TMemoryStream out;
    doc->SavetoStream(e == ht::heUTF8 ? utf8 : out, e);
  }
  ht::TMemoryStream encoded;
  doc->SaveToStreamANSIEncoded(encoded);
  for (ht::Int64 i = 0; i < encoded.Size(); ++i)
    if (encoded.Memory()[i] >= 0x80) std::abort();
  (void)doc->FormattedHTML(2);
  if (doc->Encoding != encoding || doc->Codepage != page) std::abort();
  utf8.SetPosition(0);
  auto again = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  again->LoadfromStream(utf8, ht::heUTF8, 0);

  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const ht::String text(rest.begin(), rest.end());
  for (const char16_t* head : {u"data:image/png;base64,", u"data:image/svg+xml,", u"data:image/svg+xml;utf8,", u"data:"})
    (void)doc->GetImage(head + text, nullptr, false);
  return 0;
}
