// CSS declarations from the shell: the longhands a declaration list compiles to, and the tokens of a CSS text.
#include "css/css_values.h"
#include "htcli.h"
#include "platform/rtl/strings.h"

namespace htcli {
namespace {

// css-compile "DECLARATIONS": one compiled longhand per line, "name:value" (with "!important" when it is).
int CssCompile(const Args& args) {
  RequireArgs(args, 1, 1, "css-compile DECLARATIONS");
  ht::TCSSSection rule(true);
  ht::AddDeclarations(rule, FromUtf8(args[0]));
  for (const ht::TCSSValue& v : rule.CompiledValues) {
    ht::String line = v.AsString();
    if (!line.empty() && line.back() == u';') line.pop_back();
    WriteLine(line);
  }
  return 0;
}

// css-tokens TEXT|-: one token per line, its kind's ordinal, a tab and its text.
int CssTokens(const Args& args) {
  RequireArgs(args, 1, 2, "css-tokens [--file] TEXT|FILE|-");
  const bool fromFile = args.size() == 2 && args[0] == "--file";
  if (args.size() == 2 && !fromFile) throw UsageError("usage: css-tokens [--file] TEXT|FILE|-");
  ht::TCSSTokenizer tk(FromUtf8(fromFile ? ReadInput(args[1]) : args[0]), true);
  for (;;) {
    const bool more = tk.Next();
    if (tk.Eof) break;
    WriteLine(ht::AsciiToString(std::to_string(tk.Token.CType)) + u"\t" + tk.Token.Name);
    if (!more) break;
  }
  return 0;
}

}  // namespace

HTCLI_COMMAND("css-compile", "css-compile DECLARATIONS", CssCompile);
HTCLI_COMMAND("css-tokens", "css-tokens [--file] TEXT|FILE|-", CssTokens);

}  // namespace htcli
