// The character map: a modal window with a font list at the top, a table of every character the chosen font
// contains (an HTML document in a viewer, each cell with a tooltip that shows the character enlarged, drawn by CSS
// alone), a large preview of the clicked character and OK and Cancel. It answers the clicked character, a whole
// code point also beyond U+FFFF, and the font of the table.
//
// Which characters a font contains comes from the charset of the face that font matching picks for the family,
// the face the cells are drawn with. Main thread only.
#pragma once

#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class TElement;
class THtFontCombo;
class THtPanel;
class TModalForm;

HT_DECLARE_EXCEPTION(ECharMapError, Exception)

// A family name as a CSS string inside a double-quoted attribute value: quoted by the CSS writer, then the markup
// characters escaped, so that no name can end the declaration or the attribute.
String AttributeFamily(const String& Name);

// The table's style sheet, rule by rule in its fixed order (".xhint--bottom:before" stands twice).
String CharMapStyle();

class THtCharMap : public TObject {
  HT_DECLARE_CLASS(THtCharMap, TObject)
 public:
  THtCharMap();
  ~THtCharMap() override;

  // The viewers of the table and of the preview; nil outside ShowModal.
  THtPanel* Map = nullptr;
  THtPanel* Sym = nullptr;
  // The clicked character (one code point, one or two UTF-16 units); empty until a cell is clicked.
  String Symbol;
  // The font whose table was built last.
  String SymbolFont;

  // The HTML of the font's character table: rows of 21 cells, code points above 32 in ascending order, the tooltip
  // below the cell in the first four rows and above it from the fifth. Sets SymbolFont. Raises ECharMapError when
  // no installed font answers the name at all; a font without a readable charset gives an empty table.
  String GenerateMapHTML(const String& FontName);
  // Builds and shows the window (the table of "Symbol" first); True after OK with a character clicked.
  Boolean ShowModal();

  // The font list's change: the table of its selected font.
  void FontChanged(TObject* Sender);
  // A click in the table: a cell ("div") becomes Symbol and the preview.
  void SymbolClick(TElement* Sender);
  // The preview stays centred: (the form's width div 2) - 25.
  void FormResize(TObject* Sender);

  // While ShowModal runs: the window and its font list (nil otherwise).
  TModalForm* Form() const { return FForm; }
  THtFontCombo* FontList() const { return FFontList; }

 private:
  TModalForm* FForm = nullptr;
  THtFontCombo* FFontList = nullptr;
};

}  // namespace ht
