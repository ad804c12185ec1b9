// tamberlook: the chat program. Starts the engine's modules in order, opens the chat window with the sample
// conversation and runs the main loop until the window closes.
#include <cstdio>
#include <memory>

#include "app/chat_dump.h"
#include "app/chat_form.h"
#include "app/chat_settings.h"
#include "backends/backends_startup.h"
#include "edit_tools/edit_tools_startup.h"
#include "editor/html_editor.h"
#include "elements/elements_startup.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"

int main() {
  using namespace ht;
  SetMainThread();
  BackendsStartup();
  ElementsStartup();
  EditToolsStartup();
  PublishEditorProperties();
  ChatFormStartup();
  int rc = 0;
  try {
    HtRequireDisplay();
    const String folder = ExecutableFolder();
    String error;
    const String predict = PreparePredictData(folder + u"predict.dat", error);
    if (!error.empty()) std::fprintf(stderr, "tamberlook: %s\n", Utf16ToUtf8(error).c_str());
    auto form = std::make_unique<TChatForm>(LoadChatSettings(), folder + u"img/", predict);
    InstallDumpHooks(*form);
    form->Show();
    form->FormActivate(form.get());
    HtRunMainLoop();
    if (const String dump = DumpFolder(); !dump.empty()) WriteChatDump(*form, dump);
    form.reset();
    (void)HtProcessMessages();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tamberlook: %s\n", e.what());
    rc = 1;
  }
  EditToolsShutdown();
  ElementsShutdown();
  BackendsShutdown();
  return rc;
}
