// The editing schema over arbitrary text: the first line names a parent tag, a child tag and how many children the
// parent already has ("p b 3"); the rest is the schema. Making the schema either succeeds or raises its conversion
// error for a bad maxOccurs; asking it must answer (never recurse without end, never crash), the same way twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "editor/core/editor_schema.h"
#include "markup/markup_startup.h"
#include "markup/node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace {

std::string_view Word(std::string_view& Line) {
  while (!Line.empty() && Line.front() == ' ') Line.remove_prefix(1);
  const size_t n = std::min(Line.find(' '), Line.size());
  std::string_view w = Line.substr(0, n);
  Line.remove_prefix(n);
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::MarkupStartup(), true);
  (void)started;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t eol = std::min(input.find('\n'), input.size());
  std::string_view line = input.substr(0, eol);
  const std::string_view text = eol < input.size() ? input.substr(eol + 1) : std::string_view();
  const ht::String parentTag = ht::Utf8ToUtf16(Word(line));
  const ht::String childTag = ht::Utf8ToUtf16(Word(line));
  int count = 0;
  for (char c : Word(line))
    if (c >= '0' && c <= '9' && count < 50) count = count * 10 + (c - '0');
  count = std::min(count, 50);
  std::unique_ptr<ht::THtEditorSchema> schema;
  try {
    schema = std::make_unique<ht::THtEditorSchema>(ht::Utf8ToUtf16(text));
  } catch (const ht::EConvertError&) {
    return 0;
  }
  std::unique_ptr<ht::THtmlNode> parent = ht::THtmlNode::CreateTagged(parentTag);
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<ht::THtmlNode> child = ht::THtmlNode::CreateTagged(i % 3 == 2 ? ht::String() : childTag);
    if (i % 3 == 2) child->SetContent(u"text");
    parent->AddNode(child.release());
  }
  for (const ht::String& tag : {childTag, ht::String(u"p"), ht::String(u"li"), ht::String()}) {
    const bool first = schema->CanAddTag(parent.get(), tag);
    if (schema->CanAddTag(parent.get(), tag) != first) std::abort();
  }
  return 0;
}
