// Path queries from the shell: parse an HTML file and print the outer HTML of every node a path finds, one per line.
#include <memory>

#include "htcli.h"
#include "markup/html_parser.h"
#include "markup/node.h"
#include "markup/xpath.h"

namespace htcli {
namespace {

constexpr const char* kUsage = "xpath EXPR FILE|-";

int XPath(const Args& args) {
  RequireArgs(args, 2, 2, kUsage);
  const ht::String path = FromUtf8(args[0]);
  std::unique_ptr<ht::THtmlNode> root = ht::THtmlNode::CreateTagged(u"");
  root->Parse(ht::DecodeMarkupBytes(ReadInput(args[1])));
  ht::IHtNodeListPtr found = ht::NodeXPath(*root, path);
  for (ht::Integer i = 0; i < found->GetCount(); ++i) {
    ht::THtNode* node = found->GetNode(i);
    if (auto* html = ht::Is<ht::THtmlNode>(node) ? static_cast<ht::THtmlNode*>(node) : nullptr)
      WriteLine(html->OuterHTML());
  }
  return 0;
}

}  // namespace

HTCLI_COMMAND("xpath", kUsage, XPath);

}  // namespace htcli
