#include "markup/markup_startup.h"

#include "base/base_startup.h"
#include "markup/editor_services.h"
#include "markup/html_tokenizer.h"
#include "markup/ui_texts.h"

namespace ht {

namespace {
int gMarkupUsers = 0;
}

void MarkupStartup() {
  if (gMarkupUsers++ > 0) return;
  BaseStartup();
  // Character classes, escape lengths, the character-reference and colour dictionaries, the theme-colour callback.
  HtmlTablesStartup();
}

void MarkupShutdown() {
  if (gMarkupUsers == 0 || --gMarkupUsers > 0) return;
  ClearEditorServices();
  ClearLanguageDocuments();
  HtmlTablesShutdown();
  BaseShutdown();
}

}  // namespace ht
