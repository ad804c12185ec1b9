#include "markup/markup_startup.h"

#include "base/base_startup.h"
#include "markup/editor_services.h"
#include "markup/html_tokenizer.h"
#include "markup/ui_texts.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
constinit TLayerLifetime gMarkup;
}

void MarkupStartup() {
  gMarkup.Startup([] {
    BaseStartup();
    // Character classes, escape lengths, the character-reference and colour dictionaries, the theme-colour
    // callback.
    HtmlTablesStartup();
  });
}

void MarkupShutdown() {
  gMarkup.Shutdown([] {
    ClearEditorServices();
    ClearLanguageDocuments();
    HtmlTablesShutdown();
    BaseShutdown();
  });
}

}  // namespace ht
