// The JSON reader over arbitrary bytes (as UTF-8): reading either builds a tree or raises one of the reader's own
// errors; the tree then goes through every writer and back through the XML reader. Nothing may crash, hang or run
// out of stack, whatever the nesting.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "markup/json_reader.h"
#include "markup/markup_startup.h"
#include "markup/xml_node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::MarkupStartup(), true);
  (void)started;
  const ht::String text = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<ht::THtXMLNode> root;
  try {
    root = ht::THtXMLNode::CreatefromJSON(text);
  } catch (const ht::EHtJSONParserException&) {
    return 0;
  } catch (const ht::EConvertError&) {  // malformed numbers
    return 0;
  }
  const ht::String code = root->Code();
  (void)root->FormattedCode();
  (void)root->UTF8Code(true);
  (void)root->UTF8FormattedCode(true);
  (void)root->Clone();
  // Member names are made safe, so the written tree always reads back as one element.
  if (!root->Tag().empty()) {
    auto back = ht::THtXMLNode::Create(code);
    if (back->Tag() != root->Tag()) __builtin_trap();
  }
  return 0;
}
