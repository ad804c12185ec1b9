// The RTF converter from the shell: FILE's bytes (read as the system code page, as a file conversion reads them)
// converted to HTML, or the tokenizer's tokens one a line.
//
//   htcli rtf FILE.rtf|- [--tokens] [--codepage N] [--font-codepage N] [--uc N] [--no-images]
//             [--link-images URL DIR]
//
// The HTML is written exactly as the conversion returns it, in UTF-8 (CR LF kept). --tokens prints "{", "}", ";",
// "word NAME PARAM", "symbol "C"", "text "..."" and "utext "..."" (JSON strings); after "word u" the fallback is
// skipped, and "word uc" sets the fallback length up to its group's end, as in a conversion. The options set the group's code page,
// a selected font's code page and the fallback length before the first token. --no-images writes no pictures;
// --link-images names each picture URL followed by its index and writes its bytes to DIR/INDEX.bin.
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/string_parser.h"
#include "base/fast_string.h"
#include "htcli.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/unicode.h"
#include "rtf/rtf_parser.h"
#include "rtf/rtf_startup.h"

namespace htcli {
namespace {

constexpr const char* kUsage =
    "rtf FILE.rtf|- [--tokens] [--codepage N] [--font-codepage N] [--uc N] [--no-images] [--link-images URL DIR]";

struct RtfLayer {
  RtfLayer() { ht::RtfStartup(); }
  ~RtfLayer() { ht::RtfShutdown(); }
};

struct Options {
  std::string Path;
  bool Tokens = false;
  bool NoImages = false;
  bool LinkImages = false;
  std::string ImageURL, ImageDir;
  bool HasCodePage = false, HasFontCodePage = false, HasUc = false;
  ht::Integer CodePage = 0, FontCodePage = 0, Uc = 1;
};

ht::Integer IntegerArgument(const std::string& value) {
  double v = 0;
  try {
    v = ParseNumber(value);
  } catch (const UsageError&) {
    throw UsageError(std::string("usage: htcli ") + kUsage);
  }
  if (v != static_cast<double>(static_cast<ht::Integer>(v)) || v < -2147483648.0 || v > 2147483647.0)
    throw UsageError(std::string("usage: htcli ") + kUsage);
  return static_cast<ht::Integer>(v);
}

Options ReadOptions(const Args& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--tokens") {
      o.Tokens = true;
    } else if (a == "--no-images") {
      o.NoImages = true;
    } else if (a == "--link-images" && i + 2 < args.size()) {
      o.LinkImages = true;
      o.ImageURL = args[++i];
      o.ImageDir = args[++i];
    } else if (a == "--codepage" && hasValue) {
      o.HasCodePage = true;
      o.CodePage = IntegerArgument(args[++i]);
    } else if (a == "--font-codepage" && hasValue) {
      o.HasFontCodePage = true;
      o.FontCodePage = IntegerArgument(args[++i]);
    } else if (a == "--uc" && hasValue) {
      o.HasUc = true;
      o.Uc = IntegerArgument(args[++i]);
    } else if (o.Path.empty() && (a == "-" || a.rfind("--", 0) != 0)) {
      o.Path = a;
    } else {
      throw UsageError(std::string("usage: htcli ") + kUsage);
    }
  }
  if (o.Path.empty()) throw UsageError(std::string("usage: htcli ") + kUsage);
  return o;
}

void Configure(const Options& o, ht::TRTFTokenizer& tokenizer, ht::TRTFFont& font) {
  if (o.HasCodePage) tokenizer.CodePage = o.CodePage;
  if (o.HasFontCodePage) {
    font.Codepage = o.FontCodePage;
    tokenizer.Font = &font;
  }
  if (o.HasUc) tokenizer.UnicodeSymbolTail = o.Uc;
}

void PrintTokens(const ht::String& text, const Options& o) {
  ht::TRTFTokenizer tokenizer(text);
  ht::TRTFFont font;
  Configure(o, tokenizer, font);
  std::string out;
  const ht::TRTFToken& t = tokenizer.Token;
  // A \uc length ends with its group, as in a conversion.
  std::vector<ht::Integer> tails;
  while (tokenizer.NextToken()) {
    switch (t.CType) {
      case ht::rtGroupStart:
        out += "{";
        tails.push_back(tokenizer.UnicodeSymbolTail);
        break;
      case ht::rtGroupEnd:
        out += "}";
        if (!tails.empty()) {
          tokenizer.UnicodeSymbolTail = tails.back();
          tails.pop_back();
        }
        break;
      case ht::rtSemicolon: out += ";"; break;
      case ht::rtControlword:
        out += "word " + ht::Utf16ToUtf8(t.Name) + " " + std::to_string(t.Param);
        if (t.Name == u"u") tokenizer.SkipUnicodeFallback();
        if (t.Name == u"uc") tokenizer.UnicodeSymbolTail = t.Param;
        break;
      case ht::rtControlSymbol: out += "symbol " + JsonQuoted(t.Name); break;
      case ht::rtString: out += "text " + JsonQuoted(t.Name); break;
      case ht::rtUString: out += "utext " + JsonQuoted(t.Name); break;
      default: break;
    }
    out += '\n';
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

int Rtf(const Args& args) {
  const Options o = ReadOptions(args);
  const RtfLayer layer;
  ht::String text;
  {
    const InputBytes bytes(o.Path);
    text = ht::SystemCodePageToString(bytes.View());
  }
  if (o.Tokens) {
    PrintTokens(text, o);
    return 0;
  }
  ht::TRTFParser parser(std::move(text));
  ht::TRTFFont font;
  if (o.HasCodePage) parser.SetCodePage(o.CodePage);
  Configure(o, *parser.Tokenizer, font);
  if (o.NoImages) parser.LoadImages = false;
  if (o.LinkImages) {
    parser.EmbedImages = false;
    parser.ImageURL = FromUtf8(o.ImageURL);
  }
  parser.Parse();
  for (size_t i = 0; i < parser.Pictures.size(); ++i) {
    const std::string path = o.ImageDir + "/" + std::to_string(i) + ".bin";
    std::ofstream file(path, std::ios::binary);
    const ht::TRTFBytes& bytes = parser.Pictures[i];
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
  }
  WriteText(u"<style>\r\n" + parser.Style() + u"\r\n</style>");
  WriteText(parser.OutStream->AsString());
  return 0;
}

}  // namespace

HTCLI_COMMAND("rtf", kUsage, Rtf);

}  // namespace htcli
