// The typing style: the character and paragraph format at the caret, as the toolbars, combo boxes and keys read it.
// The editor holds two: TextStyle (what the toolbars show and change) and LastStyle (what was read when the caret
// last moved); typing gives the next run every difference between the two.
#pragma once

#include "css/css_measure.h"
#include "css/css_properties.h"
#include "platform/rtl/types.h"

namespace ht {

class TElement;
class THtEditorCore;

// The font size accessor record: the owning editor only.
struct THtFontSize {
  THtEditorCore* fEditor = nullptr;
};

class THtEditorTextStyle {
 public:
  // Fields, in declaration order.
  String fFontName;
  TMeasure fFontSize;
  Boolean fBold = false;
  Boolean fItalic = false;
  Boolean fUnderline = false;
  Boolean fStrikeout = false;
  Boolean fSubscript = false;
  Boolean fSuperscript = false;
  Cardinal fColor = 0;
  Cardinal fBgColor = 0;
  Cardinal fBorderColor = 0;
  THtEditorCore* fEditor = nullptr;  // not owned
  Boolean selempty = false;
  Boolean fStyleChanged = false;
  TCSSTextTransform fTextTransform = cttNone;
  THAlign fParaAlign = thInherit;
  String fLeftMargin;
  Boolean fOrderedList = false;
  Boolean fUnorderedList = false;
  TVAlign fVAlign = vaBaseLine;
  THtFontSize FontSizeValue;

  // Binds the record to its editor (fEditor and FontSizeValue's).
  void SetEditor(THtEditorCore* AEditor);
  // Reads every field from E's computed style and the selection.
  void Assign(TElement* E);
  // Copies every field of TS except the editor references and fStyleChanged.
  void Assign(const THtEditorTextStyle& TS);
  // E's computed text format equals this style.
  Boolean Same(TElement* E);
  // The current element's font size in AUnit; raises "Editor selection is empty" without a current element.
  Single GetFontSizeValue(TMeasureUnit AUnit);
  // fFontSize in CSS pixels.
  Single FontSizePixels();
  // The selection is empty, or every text element in it has the real start element's font size.
  Boolean IsUniformFontSize();
  // Tells the editor, so that the toolbars read the style again.
  void Changed();

  // --- The change protocol ---------------------------------------------------------------------------------------
  // Prepares a change (the word at the caret selected when SelectWord and nothing is selected, an inline object
  // selected whole), records the undo snapshot and saves the selection; False when there is nothing to format (the
  // value then waits for typing).
  Boolean StartUpdate(Boolean SelectWord);
  // Ends a change StartUpdate began: the selection back (cleared when it was empty), the caret back, Modified.
  void EndUpdate();

  // --- Setters: the value is stored, then applied to the selection or the word at the caret ---------------------
  void SetBold(Boolean Value);
  void SetItalic(Boolean Value);
  void SetUnderline(Boolean Value);
  void SetStrikeout(Boolean Value);
  void SetSubscript(Boolean Value);
  void SetSuperscript(Boolean Value);
  void SetColor(Cardinal Value);
  void SetBgColor(Cardinal Value);
  void SetFontName(const String& Value);
  void SetFontSizeValue(Single Value, TMeasureUnit AUnit);
  void SetTextTransform(TCSSTextTransform Value);
  // Takes one property off the inline styles inside the current element.
  void ClearCSS(const String& PropName);
  // Paragraph alignment: an image current floats (the style's value stays), selected cells or a selected table take
  // it directly, otherwise the blocks at the caret or in the selection (SetAlignment).
  void SetParaAlign(THAlign Value);
  // Vertical alignment of the cell at the caret or the selected cells.
  void SetVAlign(TVAlign Value);

 private:
  // The change protocol around Apply; False when the value waits for typing.
  template <class F>
  Boolean Update(F Apply);
  // The flag setters: Tag around the selection, or Css on a current element that is no caret stop.
  Boolean SetFlag(Boolean& Field, Boolean Value, const char16_t* Tag, const char16_t* Css, const char16_t* Prop);
  void SetLowerOrRaised(Boolean& Field, Boolean Value, const char16_t* Tag, const char16_t* Other);
};

}  // namespace ht
