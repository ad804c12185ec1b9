// Base64, zlib and HTTP from the shell.
#include <charconv>
#include <cstdio>
#include <string>

#include "base/base64.h"
#include "base/compression.h"
#include "base/inet_client.h"
#include "htcli.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

void WriteBytes(const void* data, size_t size) { std::fwrite(data, 1, size, stdout); }

// Splits leading options ("-d", "--window N") from the operands.
struct Options {
  bool Decode = false;
  int Window = 15;
  Args Operands;
};

// Options and the operand may come in any order, since every argument is checked, not just the
// leading ones. A "--window" that is the last argument, or comes when allowWindow is false, fails
// the second test and is kept as an operand.
Options ParseOptions(const Args& args, bool allowWindow, const char* usage) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-d") {
      o.Decode = true;
    } else if (allowWindow && args[i] == "--window" && i + 1 < args.size()) {
      const std::string& v = args[++i];
      const auto r = std::from_chars(v.data(), v.data() + v.size(), o.Window);
      // The number must use up the whole argument: "-15" passes, while "15x" stops at the x and
      // "+15" does not parse at all, because from_chars takes no plus sign.
      if (r.ec != std::errc() || r.ptr != v.data() + v.size()) throw UsageError("not a valid window: " + v);
    } else {
      o.Operands.push_back(args[i]);
    }
  }
  RequireArgs(o.Operands, 1, 1, usage);
  return o;
}

int Base64(const Args& args) {
  const char* usage = "base64 [-d] FILE";
  const Options o = ParseOptions(args, false, usage);
  const std::string data = ReadInput(o.Operands[0]);
  if (o.Decode) {
    const ht::TBytes bytes = ht::Base64DecodeRaw(data);
    WriteBytes(bytes.data(), bytes.size());
    return 0;
  }
  std::string text = ht::Utf16ToUtf8(ht::BytesToBase64(ht::TBytes(data.begin(), data.end())));
  // Every line ends in CR LF, the last one too.
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  WriteBytes(text.data(), text.size());
  return 0;
}

int Zlib(const Args& args) {
  const char* usage = "zlib [-d] [--window N] FILE";
  const Options o = ParseOptions(args, true, usage);
  const std::string data = ReadInput(o.Operands[0]);
  ht::TBytes src(data.begin(), data.end());
  if (!o.Decode) {
    // Level 9 is zlib's strongest compression; the window value goes through as given, 15 unless
    // --window changed it.
    const ht::TBytes packed = ht::ZCompressWithWindow(src, o.Window, 9);
    WriteBytes(packed.data(), packed.size());
    return 0;
  }
  ht::TBytesStream source(std::move(src));
  // The decompressor holds a pointer to source, so source is declared first and is destroyed last.
  ht::TFixedZDecompressionStream z(&source, o.Window);
  std::vector<ht::Byte> block(1 << 20);
  ht::Int64 n;
  // Output is written in pieces of up to 1 MiB (1 << 20 bytes), so the decompressed data is never
  // held whole. A result of zero or less ends the loop.
  while ((n = z.Read(block.data(), static_cast<ht::Int64>(block.size()))) > 0)
    WriteBytes(block.data(), static_cast<size_t>(n));
  return 0;
}

// Takes the client that made the request, because the status and content type are read from it
// afterwards. The result is 0 whatever the response code, so a script has to look at stderr to
// tell a 404 from a 200.
int Report(ht::THtInetClient& client, const ht::String& body) {
  WriteText(body);
  // Flushed so that the body comes before the status line when both streams go to the same
  // terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "%u %s\n", client.ResponseCode(), ht::Utf16ToUtf8(client.ResponseContentType()).c_str());
  return 0;
}

int Get(const Args& args) {
  RequireArgs(args, 1, 1, "get URL");
  ht::THtInetClient client;
  const ht::String body = client.Get(FromUtf8(args[0]));
  return Report(client, body);
}

int Post(const Args& args) {
  RequireArgs(args, 2, 2, "post URL FILE");
  const std::string data = ReadInput(args[1]);
  ht::THtInetClient client;
  // The URL is converted from UTF-8, but the file's bytes are passed on unconverted.
  const ht::String body = client.Post(FromUtf8(args[0]), data, ht::String());
  return Report(client, body);
}

HTCLI_COMMAND("base64", "base64 [-d] FILE   encode with CR LF line breaks, or decode", Base64);
HTCLI_COMMAND("zlib", "zlib [-d] [--window N] FILE   compress, or decompress (15 zlib, 31 gzip, 47 either, -15 raw)", Zlib);
HTCLI_COMMAND("get", "get URL   body to stdout; status and content type to stderr", Get);
HTCLI_COMMAND("post", "post URL FILE   post the file; body to stdout; status and content type to stderr", Post);

}  // namespace
}  // namespace htcli
