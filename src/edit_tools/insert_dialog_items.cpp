#include "edit_tools/insert_dialog_items.h"

#include "edit_tools/char_map.h"
#include "editor/html_editor.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(THtEditContextSymbol)

String SymbolMarkup(const String& Symbol, const String& Font) {
  if (Symbol.empty()) return String();
  char32_t cp = Symbol[0];
  if (cp >= 0xD800 && cp <= 0xDBFF && Symbol.size() > 1 && Symbol[1] >= 0xDC00 && Symbol[1] <= 0xDFFF)
    cp = 0x10000 + ((cp - 0xD800) << 10) + (Symbol[1] - 0xDC00);
  return u"<span style=\"font-family: " + AttributeFamily(Font) + u";\">&#" + IntToStr(static_cast<Int64>(cp)) +
         u";</span>";
}

String THtEditContextSymbol::Render() {
  Id = u"symbol";
  return u"<div class=\"ecbutton fade\" id=\"symbol\" style=\"text-align: center; position: relative;\"><div "
         u"style=\"font-size: 18px; position: absolute; top: 1.5px; color: steelblue;\">&#8486;</div></div>";
}

void THtEditContextSymbol::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  THtCharMap map;
  if (!map.ShowModal()) return;
  Editor()->AddHTMLAtCursor(SymbolMarkup(map.Symbol, map.SymbolFont));
}

}  // namespace ht
