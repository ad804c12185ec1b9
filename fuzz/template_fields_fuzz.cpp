// Template fields over arbitrary text: the first line is a variable file (XML whose root's children become the
// variables), the rest a field's text. Labelling it in each mode, looking it up as a path and building the menus
// must answer without raising; each template function but "include" (which reads files) either answers or, for
// "padleft", raises its conversion error; "charstorects" never lets the text become markup.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "editor/editor_templates.h"
#include "markup/markup_startup.h"
#include "markup/xml_node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/popup_menu.h"

namespace {

// The text of "charstorects" with its own tags taken out: no markup character may remain.
void CheckRects(const ht::String& Result) {
  static const ht::String open = u"<div class=\"charrect\">", close = u"</div>";
  size_t i = 0;
  while (i < Result.size()) {
    if (Result.compare(i, open.size(), open) == 0) {
      i += open.size();
    } else if (Result.compare(i, close.size(), close) == 0) {
      i += close.size();
    } else {
      if (Result[i] == u'<' || Result[i] == u'>' || Result[i] == u'"') std::abort();
      ++i;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::MarkupStartup(), true);
  (void)started;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t eol = std::min(input.find('\n'), input.size());
  const ht::String vars = ht::Utf8ToUtf16(input.substr(0, eol));
  const ht::String text = ht::Utf8ToUtf16(eol < input.size() ? input.substr(eol + 1) : std::string_view());

  ht::THtTemplateStorage storage(nullptr);
  try {
    std::unique_ptr<ht::THtXMLNode> root = ht::THtXMLNode::Create(vars);
    while (root->Count() > 0) {
      auto* child = static_cast<ht::THtXMLNode*>(root->GetNode(0));
      root->Extract(child);
      storage.RegisterVariable(std::unique_ptr<ht::THtXMLNode>(child));
    }
  } catch (const ht::Exception&) {
    // A variable file that does not read registers what it gave before it failed.
  }
  for (ht::THtTemplateMode mode : {ht::htmName, ht::htmCaption, ht::htmValue}) (void)storage.FieldLabel(text, mode);
  if (ht::THtXMLNode* v = storage.FindVariable(text))
    if (storage.FindVariable(ht::THtTemplateStorage::VariablePath(v)) == nullptr) std::abort();
  ht::TMenuItem menu;
  storage.CreateMenu(&menu);
  storage.CreateFunctionMenu(&menu);

  for (const char16_t* name : {u"upper", u"lower", u"trim", u"charstorects", u"padleft", u"date", u"formatmoney",
                               u"formatdate", u"eq"}) {
    ht::THtTemplateFunctionContainer* f = ht::FindTemplateFunction(name);
    if (!f) std::abort();
    try {
      const ht::String result = f->F(text);
      if (std::u16string_view(name) == u"charstorects") CheckRects(result);
    } catch (const ht::EConvertError&) {
      if (std::u16string_view(name) != u"padleft") std::abort();
    }
  }
  return 0;
}
