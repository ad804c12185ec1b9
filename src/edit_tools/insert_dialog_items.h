// The toolbar items that open a modal dialog to insert something: the character map's symbol and a picture.
#pragma once

#include "edit_tools/context_panel.h"

namespace ht {

// Opens the character map and inserts the picked character in the font of its table, as a numeric reference to the
// whole code point (also beyond U+FFFF) inside a span that names the font.
class THtEditContextSymbol : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextSymbol, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// The markup the symbol item inserts for Symbol (its first code point) in the font Font.
String SymbolMarkup(const String& Symbol, const String& Font);

}  // namespace ht
