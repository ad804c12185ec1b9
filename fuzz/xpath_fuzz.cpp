// The path parser and the three walks over arbitrary expressions, on a small fixed tree: nothing crashes, hangs or
// recurses without bound; the result list then sorts and reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "markup/markup_startup.h"
#include "markup/node.h"
#include "markup/node_sets.h"
#include "markup/xpath.h"
#include "platform/rtl/unicode.h"

namespace {

constexpr const char16_t* kTree =
    u"<div id=\"a\" class=\"c\"><p name=\"x\">one<b>two</b>three</p><ul><li n=\"1\">1</li><li n=\"2\">2</li>"
    u"<li n=\"10\" name=\"x\">10</li></ul><items><item><price>12</price></item><item><price>5</price></item></items>"
    u"<!-- note --><a href=\"h\">link</a></div><img src=\"i\"><div><div><div><span>deep</span></div></div></div>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A lower work limit keeps each run short; the limit itself is what is being checked.
  static const bool started = (ht::MarkupStartup(), ht::SetXPathWorkLimit(1 << 18), true);
  (void)started;
  if (size == 0 || size > 4096) return 0;
  const ht::String path = ht::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  static std::unique_ptr<ht::THtmlNode> root = [] {
    auto r = ht::THtmlNode::CreateTagged(u"");
    r->Parse(kTree);
    return r;
  }();
  ht::THtNode* start = root.get();
  if ((data[0] & 3) == 1 && root->Count() > 0) start = root->GetNode(0);
  if ((data[0] & 3) == 2 && root->Count() > 0 && root->GetNode(0)->Count() > 1) start = root->GetNode(0)->GetNode(1);

  ht::IHtNodeListPtr list = ht::NodeXPath(*start, path, (data[0] & 4) != 0, root.get());
  ht::NodeXPathValue(*start, path);
  ht::Integer calls = 0;
  ht::NodeXPath(*start, path, [&](ht::THtNode*, bool& go) { go = ++calls < 10000; });
  // Sorting and reading the result set never touches anything but the listed nodes.
  auto* nodes = static_cast<ht::THtNodeList*>(list.get());
  ht::NodeSetSortbyAttr(*nodes, u"n,^name", ht::scFloat, (data[0] & 8) != 0);
  nodes->GetAttr(u"name");
  return 0;
}
