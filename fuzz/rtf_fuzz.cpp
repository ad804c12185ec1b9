// The RTF converter over arbitrary bytes (read as the system code page, as a pasted or loaded document is): it never
// crashes, hangs or grows without bound, and its result parses as HTML. Without an \htmltag group (whose text the
// converter passes on as the document's own HTML) the result holds only the elements the converter writes, one style
// element first and the body's div after it: no font name, text or field can write markup of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "markup/node.h"
#include "platform/rtl/code_pages.h"
#include "rtf/rtf_parser.h"
#include "rtf/rtf_startup.h"

namespace {

bool Allowed(const ht::String& tag) {
  static constexpr std::u16string_view kTags[] = {u"",   u"style", u"div", u"p",  u"span",  u"sub", u"sup",
                                                  u"br", u"img",   u"a",   u"ul", u"li",    u"table", u"tr",
                                                  u"td", u"!"};
  for (std::u16string_view t : kTags)
    if (tag == t) return true;
  return false;
}

void CheckElements(const ht::THtNode& root) {
  std::vector<const ht::THtNode*> todo;
  for (ht::Integer i = 0; i < root.Count(); ++i) todo.push_back(root.GetNode(i));
  while (!todo.empty()) {
    const ht::THtNode* n = todo.back();
    todo.pop_back();
    if (!Allowed(n->Tag())) std::abort();
    for (ht::Integer i = 0; i < n->Count(); ++i) todo.push_back(n->GetNode(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::RtfStartup(), true);
  (void)started;
  if (size > 256 * 1024) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ht::String html = ht::RTFtoHTML(ht::SystemCodePageToString(bytes));
  if (html.rfind(u"<style>\r\n", 0) != 0 || html.size() < 6 || html.compare(html.size() - 6, 6, u"</div>") != 0)
    std::abort();

  std::unique_ptr<ht::THtmlNode> root = ht::THtmlNode::CreateTagged(u"");
  root->Parse(html);
  if (bytes.find("htmltag") != std::string_view::npos) return 0;
  CheckElements(*root);
  if (root->Count() < 2 || root->GetNode(0)->Tag() != u"style" || root->GetNode(1)->Tag() != u"div") std::abort();
  return 0;
}
