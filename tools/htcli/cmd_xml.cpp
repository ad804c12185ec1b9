// XML and JSON trees from the shell: read an XML file (byte-order mark, UTF-16 or the system code page) and write
// it back compact or indented, or read a JSON file into an XML tree and write that.
#include <memory>
#include <string>

#include "htcli.h"
#include "markup/xml_node.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kXmlUsage = "xml [--format] FILE";
constexpr const char* kJsonUsage = "json FILE";

int Xml(const Args& args) {
  RequireArgs(args, 1, 2, kXmlUsage);
  if (args.size() == 2 && args[0] != "--format") throw UsageError(std::string("usage: htcli ") + kXmlUsage);
  std::unique_ptr<ht::THtXMLNode> root = ht::THtXMLNode::CreateFromFile(FromUtf8(args.back()));
  WriteLine(args.size() == 2 ? root->FormattedCode() : root->Code());
  return 0;
}

int Json(const Args& args) {
  RequireArgs(args, 1, 1, kJsonUsage);
  const std::string bytes = ReadInput(args[0]);
  const std::string_view body =
      bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? std::string_view(bytes).substr(3) : std::string_view(bytes);
  std::unique_ptr<ht::THtXMLNode> root = ht::THtXMLNode::CreatefromJSON(ht::Utf8ToUtf16(body));
  WriteLine(root->Code());
  return 0;
}

}  // namespace

HTCLI_COMMAND("xml", kXmlUsage, Xml);
HTCLI_COMMAND("json", kJsonUsage, Json);

}  // namespace htcli
