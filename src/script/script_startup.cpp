/*
 * Brings the script layer up and down through one shared lifetime object, gScript: shut-down frees
 * in reverse what start-up built, with the markup layer last because it was started first.
 */
#include "script/script_startup.h"

#include "markup/markup_startup.h"
#include "platform/rtl/rtl_startup.h"
#include "script/script_debugger.h"
#include "script/script_engine.h"
#include "script/script_tokenizer.h"

namespace ht {

namespace {
constinit TLayerLifetime gScript;
}

void ScriptStartup() {
  gScript.Startup([] {
    MarkupStartup();
    BuildReservedHash();
    RegisterStandardVisualizers();
  });
}

void ScriptShutdown() {
  gScript.Shutdown([] {
    FreeHtScriptGlobal();
    SetGlobalScriptDebugger(nullptr);
    FreeVisualizers();
    FreeReservedHash();
    MarkupShutdown();
  });
}

}  // namespace ht
