// The toolbar items that open a modal dialog to insert something: the character map's symbol and a picture.
#pragma once

#include "edit_tools/context_panel.h"
#include "platform/rtl/bytes.h"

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

// Inserts a picture from a file or a URL (embedded, aligned, sized, or as the background of an enclosing block), or
// changes the current picture's source, alignment and size, through the insert-image dialog.
class THtEditContextAddImage : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextAddImage, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static Boolean IsApplicable(TObject*, Boolean) { return true; }
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// A picture file's address: "\" as "/", "file://" in front unless it starts with it (in any case).
String PictureFileUrl(const String& FileName);
// A typed address: "http://" in front unless it starts with "http://" or "https://" (in any case).
String PictureWebUrl(const String& Url);
// A picture file's bytes: a regular file of at most 64 MB, else EFOpenError.
TBytes ReadPictureFile(const String& FileName);

// The markup the symbol item inserts for Symbol (its first code point) in the font Font.
String SymbolMarkup(const String& Symbol, const String& Font);

}  // namespace ht
