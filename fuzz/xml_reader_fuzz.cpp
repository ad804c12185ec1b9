// The XML reader over arbitrary bytes (decoded as a markup file would be): reading either builds a tree or raises
// the reader's own errors; the tree then goes through every writer, Clone and Assign. Nothing may crash, hang or
// run out of stack, whatever the nesting.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "markup/html_tokenizer.h"
#include "markup/markup_startup.h"
#include "markup/xml_node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::MarkupStartup(), true);
  (void)started;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ht::String text = size > 0 && (data[0] & 1) ? ht::Utf8ToUtf16(bytes) : ht::DecodeMarkupBytes(bytes);
  std::unique_ptr<ht::THtXMLNode> root;
  try {
    root = ht::THtXMLNode::Create(text);
  } catch (const ht::EHtXML&) {
    return 0;
  } catch (const ht::EHtmlParserException&) {
    return 0;
  }
  (void)root->Code();
  (void)root->FormattedCode();
  (void)root->UTF8Code(true);
  (void)root->UTF8FormattedCode(true);
  (void)root->InnerCode();
  (void)root->Value();
  auto copy = root->Clone();
  copy->LowerAttributes();
  copy->RemoveNamespaces();
  ht::THtXMLNode target;
  try {
    target.Assign(root.get());
  } catch (const ht::EHtXML&) {
  } catch (const ht::EHtmlParserException&) {
  }
  return 0;
}
