// The script engine from the shell: the tokens of a file, the postfix items of an expression, the value of an
// expression.
//
//   htcli script --tokens FILE     one line per token, white space and comments included:
//                                  LINE START END KIND "NAME" [=VALUE] [rtXxx]
//   htcli script --postfix EXPR    the items, blank-separated
//   htcli script --eval EXPR       result: TEXT (TYPE)
//
// A failure prints "error: MESSAGE" (its CR LF pairs as line breaks) and exits with 1.
#include <cstdio>
#include <string>

#include "htcli.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/variant.h"
#include "script/script_exception.h"
#include "script/script_expression.h"
#include "script/script_startup.h"
#include "script/script_tokenizer.h"

namespace htcli {
namespace {

constexpr const char* kUsage = "script --tokens FILE | --postfix EXPR | --eval EXPR";

struct ScriptLayerUse {
  ScriptLayerUse() { ht::ScriptStartup(); }
  ~ScriptLayerUse() { ht::ScriptShutdown(); }
  ScriptLayerUse(const ScriptLayerUse&) = delete;
  ScriptLayerUse& operator=(const ScriptLayerUse&) = delete;
};

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

// "error: MESSAGE" with the message's CR LF pairs (and lone CRs) as line breaks, trailing ones dropped.
int Failure(const ht::String& message) {
  std::string text = ht::Utf16ToUtf8(message);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += '\n';
    } else {
      out += text[i];
    }
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  std::fflush(stdout);
  Print("error: " + out);
  return 1;
}

int Tokens(const std::string& path) {
  const ht::String text = ht::Utf8ToUtf16(ReadInput(path));
  ht::TScriptTokenizer tk(text);
  try {
    while (tk.NextToken()) {
      const ht::TScriptToken& t = tk.Token;
      std::string line = std::to_string(t.Line) + " " + std::to_string(t.StartPos) + " " + std::to_string(t.EndPos) +
                         " " + ht::Utf16ToUtf8(ht::EnumName(t.TokenType)) + " " + JsonQuoted(t.Name);
      if (t.TokenType == ht::ttInt) line += " =" + std::to_string(t.AsInt64);
      if (t.TokenType == ht::ttNum) line += " =" + ht::Utf16ToUtf8(ht::FloatToJSText(t.AsNumber));
      if (t.TokenType == ht::ttReserved) line += " " + ht::Utf16ToUtf8(ht::EnumName(t.ReservedType));
      Print(line);
    }
  } catch (const ht::Exception& e) {
    return Failure(e.Message());
  }
  return 0;
}

int Postfix(const std::string& expr) {
  try {
    auto e = ht::TScriptExpression::CreateAndParse(ht::Utf8ToUtf16(expr));
    Print(ht::Utf16ToUtf8(ht::PostfixText(*e)));
  } catch (const ht::Exception& e) {
    return Failure(e.Message());
  }
  return 0;
}

int Eval(const std::string& expr) {
  try {
    const ht::Variant v = ht::TScriptExpression::Evaluate(ht::Utf8ToUtf16(expr));
    Print("result: " + ht::Utf16ToUtf8(ht::ScriptValueText(v)) + " (" + ht::Utf16ToUtf8(ht::VarTypeText(v.VType())) +
          ")");
  } catch (const ht::Exception& e) {
    return Failure(e.Message());
  }
  return 0;
}

int Script(const Args& args) {
  RequireArgs(args, 2, 2, kUsage);
  ScriptLayerUse layer;
  if (args[0] == "--tokens") return Tokens(args[1]);
  if (args[0] == "--postfix") return Postfix(args[1]);
  if (args[0] == "--eval") return Eval(args[1]);
  throw UsageError(std::string("usage: htcli ") + kUsage);
}

}  // namespace

HTCLI_COMMAND("script", kUsage, Script);

}  // namespace htcli
