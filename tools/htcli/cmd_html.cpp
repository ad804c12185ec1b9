// The HTML tree builder and writers from the shell: parse a file (bytes through the encoding detection) into a
// parentless THtmlNode and write it back as HTML, as indented HTML or as text, list what the parse decoded (every
// attribute value and text, in the tree's order, the attributes of an element in their list's order by name, one
// JSON string a line), or only count the nodes so that the parse can be timed alone.
#include <cstring>
#include <cstdio>
#include <memory>

#include "base/fast_string.h"
#include "htcli.h"
#include "markup/attributes.h"
#include "markup/html_parser.h"
#include "markup/html_tree_builder.h"
#include "markup/node.h"
#include "platform/rtl/strings.h"

namespace htcli {
namespace {

constexpr const char* kUsage = "html [--format|--text|--values|--count] FILE|-";

std::unique_ptr<ht::THtmlNode> ParseFile(const std::string& path) {
  ht::String text = ht::DecodeMarkupBytes(InputBytes(path).View());
  std::unique_ptr<ht::THtmlNode> root = ht::THtmlNode::CreateTagged(u"");
  // The parser takes the text over, so a large file is held once while it is read.
  ht::HtmlParse(*root, std::move(text));
  return root;
}

// Every node below the root, walked along the sibling links without recursion (a deep tree must not exhaust the
// stack, and asking a list for each index costs more than the walk).
ht::Integer CountNodes(const ht::THtNode& root) {
  ht::Integer n = 0;
  const ht::THtNode* node = &root;
  for (;;) {
    const ht::THtNodeList* children = node->ChildNodeList();
    if (children && children->Count() > 0) {
      node = children->FirstNode();
    } else {
      while (node != &root && !node->NextSibling()) node = node->Parent();
      if (node == &root) break;
      node = node->NextSibling();
    }
    ++n;
  }
  return n;
}

// The nodes below the root in the tree's order, walked as CountNodes walks them.
template <class F>
void EachNode(const ht::THtNode& root, F Visit) {
  const ht::THtNode* node = &root;
  for (;;) {
    const ht::THtNodeList* children = node->ChildNodeList();
    if (children && children->Count() > 0) {
      node = children->FirstNode();
    } else {
      while (node != &root && !node->NextSibling()) node = node->Parent();
      if (node == &root) break;
      node = node->NextSibling();
    }
    Visit(*node);
  }
}

void PrintValues(const ht::THtNode& root) {
  auto line = [](const ht::String& s) {
    const std::string q = JsonQuoted(s);
    std::fwrite(q.data(), 1, q.size(), stdout);
    std::fputc('\n', stdout);
  };
  EachNode(root, [&](const ht::THtNode& n) {
    if (const ht::THtAttributes* a = n.Attributes())
      for (const ht::THtAttribute& pair : *a) line(pair.Value.Str());
    if (!n.Content().empty()) line(n.Content());
  });
}

int Html(const Args& args) {
  RequireArgs(args, 1, 2, kUsage);
  std::string mode;
  if (args.size() == 2) {
    mode = args[0];
    if (mode != "--format" && mode != "--text" && mode != "--values" && mode != "--count")
      throw UsageError(std::string("usage: htcli ") + kUsage);
  } else if (args[0].size() > 2 && args[0].compare(0, 2, "--") == 0) {
    throw UsageError(std::string("usage: htcli ") + kUsage);
  }
  auto root = ParseFile(args.back());
  if (mode.empty()) {
    WriteLine(root->InnerHTML());
  } else if (mode == "--format") {
    ht::TFastString fs(65535);
    bool afterBlock = false;
    root->FastFormattedHTML(fs, 0, 2, afterBlock);
    WriteLine(fs.ToString());
  } else if (mode == "--text") {
    WriteLine(root->InnerText());
  } else if (mode == "--values") {
    PrintValues(*root);
  } else {
    WriteLine(ht::IntToStr(CountNodes(*root)));
  }
  return 0;
}

}  // namespace

HTCLI_COMMAND("html", kUsage, Html);

}  // namespace htcli
