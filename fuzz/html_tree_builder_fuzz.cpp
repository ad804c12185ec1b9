// The HTML tree builder and writers over arbitrary text: parsing never crashes, hangs or nests beyond the cap, builds
// the same tree with and without its index of open elements, the written tree parses again, and the content setters cope with any fragment.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/fast_string.h"
#include "markup/html_tree_builder.h"
#include "markup/markup_startup.h"
#include "markup/node.h"
#include "platform/rtl/unicode.h"

namespace {

ht::Integer Depth(const ht::THtNode& n) {
  ht::Integer deepest = 0;
  for (ht::Integer i = 0; i < n.Count(); ++i) {
    const ht::Integer d = Depth(*n.GetNode(i));
    if (d > deepest) deepest = d;
  }
  return deepest + 1;
}

void CheckDepth(const ht::THtNode& root) {
  if (Depth(root) > ht::HtmlMaxNestingLevel + 8) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::MarkupStartup(), true);
  (void)started;
  if (size == 0 || size > 64 * 1024) return 0;
  // The first byte picks how the rest becomes text: UTF-8 (lenient), or raw UTF-16 units so that lone surrogates
  // and U+0000 come through.
  ht::String text;
  if (data[0] & 1) {
    text.resize((size - 1) / 2);
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<ht::Char>(data[1 + 2 * i] | data[2 + 2 * i] << 8);
  } else {
    text = ht::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  }

  std::unique_ptr<ht::THtmlNode> root = ht::THtmlNode::CreateTagged(u"");
  root->Parse(text);
  CheckDepth(*root);
  const ht::String html = root->InnerHTML();

  // The builder's index of open elements builds exactly the tree that walking up the tree builds.
  ht::SetHtmlOpenElementsIndex(false);
  std::unique_ptr<ht::THtmlNode> walked = ht::THtmlNode::CreateTagged(u"");
  walked->Parse(text);
  ht::SetHtmlOpenElementsIndex(true);
  if (walked->InnerHTML() != html) std::abort();
  walked.reset();
  root->InnerText();
  ht::TFastString fs;
  bool afterBlock = false;
  root->FastFormattedHTML(fs, 0, 2, afterBlock);

  // What was written reads back.
  std::unique_ptr<ht::THtmlNode> again = ht::THtmlNode::CreateTagged(u"");
  again->Parse(html);
  CheckDepth(*again);

  // The content setters on a node inside a tree.
  if (data[0] & 2) {
    std::unique_ptr<ht::THtmlNode> host = ht::THtmlNode::CreateTagged(u"");
    host->Parse(u"<ul><li>a</li></ul><p>x</p>");
    auto* li = static_cast<ht::THtmlNode*>(host->GetNode(0)->GetNode(0));
    li->AddHTML(text);
    auto* p = static_cast<ht::THtmlNode*>(host->GetNode(host->Count() - 1));
    p->SetInnerHTML(text);
    p->SetOuterHTML(text);
    p->ParseAttributes(text);
    host->InnerHTML();
    CheckDepth(*host);
  }
  return 0;
}
