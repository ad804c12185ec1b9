// The link button: edits the link around the caret, or makes one of the selection, the word at the caret or the
// current image, from the address, title and target asked for in one dialog. An address that would run script or
// reach a local file is refused, and every value stands in its attribute exactly as typed.
#pragma once

#include "edit_tools/context_panel.h"

namespace ht {

class THtEditContextLink : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextLink, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  // With a document: a selection, or a replaced element (an image) as the current element.
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// Whether a typed address may become a link: no scheme, or one a pasted link may keep (http, https, mailto ...).
Boolean IsAcceptedLinkAddress(const String& Url);
// The attribute text of a new link: href always, title and target when not empty, each value in double quotes with
// every character that could end it or start markup escaped (with the named references where Entities, else only
// the markup characters).
String LinkAttributes(const String& Url, const String& Title, const String& Target, Boolean Entities);

}  // namespace ht
