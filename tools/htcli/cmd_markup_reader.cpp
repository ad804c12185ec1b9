// The markup reader from the shell: decoding a markup file's bytes, the named character references, colour values.
#include "base/color_values.h"
#include "htcli.h"
#include "markup/html_parser.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/strings.h"

namespace htcli {
namespace {

// decode FILE|-: the bytes through the encoding detection (byte-order mark, UTF-16 without a mark, the UTF-8 test,
// a declared character set, else the system code page), written as UTF-8.
int Decode(const Args& args) {
  RequireArgs(args, 1, 1, "decode FILE|-");
  WriteText(ht::DecodeMarkupBytes(ReadInput(args[0])));
  return 0;
}

// entities: one line per named character reference: name, a tab, the code point in upper-case hexadecimal.
int Entities(const Args& args) {
  RequireArgs(args, 0, 0, "entities");
  for (const auto& e : ht::HtmlEntities()) WriteLine(e.Name + u"\t" + ht::IntToHex(e.Value, 1));
  return 0;
}

// color TEXT: the ARGB value as eight upper-case hexadecimal digits, a tab, and the value written back as HTML.
int Color(const Args& args) {
  RequireArgs(args, 1, 1, "color TEXT");
  const ht::Cardinal argb = ht::HtmlColorToARGB(FromUtf8(args[0]));
  WriteLine(ht::IntToHex(argb, 8) + u"\t" + ht::ARGBToHtmlColor(argb));
  return 0;
}

}  // namespace

HTCLI_COMMAND("decode", "decode FILE|-", Decode);
HTCLI_COMMAND("entities", "entities", Entities);
HTCLI_COMMAND("color", "color TEXT", Color);

}  // namespace htcli
