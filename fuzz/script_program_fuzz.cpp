// Whole script programs of any text: parsed strictly and in tolerant mode, compiled, and run under small limits.
// Every run ends (in its steps, depth and memory), errors are script or value errors, and nothing crashes. Scripts
// reach the library classes and three host objects, which must outlive the engine untouched; one hands out records
// and fires events whose handlers answer through var parameters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "markup/node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/ui_types.h"
#include "script/script_engine.h"
#include "script/script_startup.h"

namespace ht {

struct TFuzzPoint {
  Integer X = 0;
  Integer Y = 0;
  String Name;
};

class TFuzzHost : public TObject {
  HT_DECLARE_CLASS(TFuzzHost, TObject)
 public:
  TFuzzPoint Where() const { return TFuzzPoint{FCount, -FCount, u"p"}; }
  // Fires every event once; answers what the close query and the wheel handler said.
  Integer Fire(Integer N) {
    bool canClose = true, handled = false;
    ++FCount;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    if (OnMouseDown) OnMouseDown(this, mbLeft, TShiftState{ssShift}, N, -N);
    if (OnMouseMove) OnMouseMove(this, TShiftState{}, N, N);
    if (OnMouseWheel) OnMouseWheel(this, TShiftState{ssCtrl}, N * 120, TPoint{N, 0}, handled);
    return (canClose ? 1 : 0) + (handled ? 2 : 0);
  }
  Integer FCount = 0;
  TCloseQueryEvent OnCloseQuery;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
};
HT_DEFINE_CLASS(TFuzzHost)

}  // namespace ht

namespace {

void PublishFuzzHost() {
  using ht::TFuzzHost;
  using ht::TFuzzPoint;
  ht::PublishRecord<TFuzzPoint>(u"TFuzzPoint")
      .Field(u"X", &TFuzzPoint::X)
      .Field(u"Y", &TFuzzPoint::Y)
      .Field(u"Name", &TFuzzPoint::Name);
  ht::PublishClass<TFuzzHost>()
      .Method(u"Where", &TFuzzHost::Where)
      .Method(u"Fire", &TFuzzHost::Fire)
      .ReadOnlyProperty(u"Corner", &TFuzzHost::Where)
      .Event(u"OnCloseQuery", &TFuzzHost::OnCloseQuery, u"TCloseQueryEvent")
      .Event(u"OnMouseDown", &TFuzzHost::OnMouseDown, u"TMouseEvent")
      .Event(u"OnMouseMove", &TFuzzHost::OnMouseMove, u"TMouseMoveEvent")
      .Event(u"OnMouseWheel", &TFuzzHost::OnMouseWheel, u"TMouseWheelEvent");
}

void RunEngine(const ht::String& text, bool tolerant, ht::TFuzzHost& hostEvents) {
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
  engine.RegisterClass(ht::TFuzzHost::ClassRef());
  engine.SetObj(u"hostevents", &hostEvents);
  try {
    engine.Parse();
    engine.Compile();
    engine.Run();
    engine.RunFunctionIfExists(u"main", {ht::Variant(1), ht::Variant(u"x")});
  } catch (const ht::Exception&) {
  }
}

void Run(const ht::String& text, bool tolerant) {
  ht::TFuzzHost hostEvents;
  RunEngine(text, tolerant, hostEvents);
  // The engine is gone: the handlers it set do nothing now.
  hostEvents.Fire(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ScriptStartup(), PublishFuzzHost(), true);
  (void)started;
  if (size > 8192) return 0;
  const ht::String text = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  Run(text, false);
  Run(text, true);
  return 0;
}
