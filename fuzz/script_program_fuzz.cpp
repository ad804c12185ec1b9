// Whole script programs of any text: parsed strictly and in tolerant mode, compiled, and run under small limits.
// Every run ends (in its steps, depth and memory), errors are script or value errors, and nothing crashes. Scripts
// reach the library classes and two host objects, which must outlive the engine untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "markup/node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "script/script_engine.h"
#include "script/script_startup.h"

namespace {

void Run(const ht::String& text, bool tolerant) {
  ht::THtScriptParser engine(text);
  engine.TolerantMode = tolerant;
  engine.MaxSteps = 20000;
  engine.MaxRecursionDepth = 64;
  engine.MemoryLimit = 8 << 20;
  engine.TimeLimit = 2000;
  // Used modules come back as one small module, so that uses clauses and cycles are exercised.
  engine.fOnGetUnit = [](ht::THtScriptParser*, const ht::String& name, ht::String& unitText) {
    if (name.size() > 3) return false;
    unitText = u"unit " + name + u"; uses a, b; function f" + name + u"(x: integer): integer; begin result := x end;";
    return true;
  };
  // Host objects the script may reach but never free: a string list and a small node tree.
  ht::TStringList hostList;
  hostList.SetCommaText(u"a,b,c");
  ht::THtmlNode hostNode;
  hostNode.SetTag(ht::StringView(u"div"));
  engine.SetObj(u"host", &hostList);
  engine.SetObj(u"hostnode", &hostNode);
  try {
    engine.Parse();
    engine.Compile();
    engine.Run();
    engine.RunFunctionIfExists(u"main", {ht::Variant(1), ht::Variant(u"x")});
  } catch (const ht::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ScriptStartup(), true);
  (void)started;
  if (size > 8192) return 0;
  const ht::String text = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  Run(text, false);
  Run(text, true);
  return 0;
}
