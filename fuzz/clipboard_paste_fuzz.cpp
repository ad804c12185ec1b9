// Clipboard HTML from another program (UTF-8 after one options byte) cleaned as paste cleans it and inserted at a
// caret inside a small document. Nothing may crash or hang, and afterwards no element that runs or loads something,
// no event attribute and no file or script address may be left anywhere in the document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/pasted_markup.h"
#include "editor/editor_test_host.h"
#include "elements/elements_startup.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace {

bool IsForbiddenTag(const ht::String& Tag) {
  for (const char16_t* t : {u"script", u"iframe", u"frame", u"object", u"embed", u"applet", u"meta", u"link", u"base"})
    if (Tag == t) return true;
  return false;
}

void Check(ht::THtDocument* Doc) {
  for (ht::TElement* e = Doc; e; e = e->NextElement()) {
    if (IsForbiddenTag(ht::LowerCase(e->Tag()))) std::abort();
    const ht::THtAttributes* a = e->Attributes();
    if (!a) continue;
    for (ht::Integer i = 0; i < a->Count(); ++i) {
      const ht::String name = ht::LowerCase(a->GetName(i));
      if (name.size() >= 2 && name[0] == u'o' && name[1] == u'n') std::abort();
      if ((name == u"href" || name == u"src" || name == u"background" || name == u"action" || name == u"poster") &&
          !ht::IsSafePastedAddress(a->GetValue(i)))
        std::abort();
      const ht::String value = ht::LowerCase(a->GetValue(i));
      if (name == u"style" && value.find(u"url(") != ht::String::npos && value.find(u"file:") != ht::String::npos)
        std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), ht::TestCanvasLog()->Enabled = false, true);
  (void)started;
  if (size == 0 || size > 64 * 1024) return 0;
  ht::TTestEditorHost host(u"<p id=a>ab<b>cd</b></p><ul><li>x</li></ul><pre>p q</pre>", 300);
  // The options byte: which paste options are on, and where the caret stands.
  const uint8_t o = data[0];
  ht::THtEditorOptions options;
  if (o & 1) options.Include(ht::eoEmbedPastedImages);
  if (o & 2) options.Include(ht::eoEmbedPastedStyles);
  if (o & 4) options.Include(ht::eoClearPastedFormatting);
  if (o & 8) options.Include(ht::eoDisableBlockJoinOnPaste);
  host.fEditorOptions = options;
  host.CaretStart();
  for (int i = 0; i < ((o >> 4) & 7); ++i) (void)host.CaretNext();
  ht::String html = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  host.CleanClipboardHTML(html);
  try {
    (void)host.AddHTMLAtCursor(html);
  } catch (const ht::Exception&) {
    // A refused split is a clear error, not a fault.
  }
  Check(host.Doc.get());
  if (o & 128) {
    host.Undo();
    Check(host.Doc.get());
  }
  return 0;
}
