// The list box of a select with "size": an owner-drawn list whose items are small HTML documents. Each item's text
// (the option's inner HTML) is parsed into a short-lived document on the process's default canvas class, laid out
// in the item's width to give its height, and painted into the item's rectangle. A failure in one item never
// reaches the list: the item keeps the height it was offered, or stays blank.
#pragma once

#include "layout/element.h"
#include "platform/ui/controls/list_box.h"

namespace ht {

// The height of an item whose text is Html: a document with DefaultFontName FontName and DefaultFontSize FontHeight
// (pixels), laid out in ItemRect narrowed by 16 pixels on the right, gives its height plus SurfaceScale x 6.
// Height is left as it is when anything fails (no default canvas class, a document that raises).
void MeasureListItem(const String& Html, const String& FontName, Integer FontHeight, const TRect& ItemRect,
                     Single SurfaceScale, Integer& Height);

// Paints an item's document onto Target (a drawing target of the default canvas class) with viewport and clip
// ItemRect. Selected items take the highlight colours with only them in force (DefaultColorOnly). Failures are
// swallowed; False when the item was not painted.
Boolean DrawListItem(TObject* Target, const TRect& ItemRect, const String& Html, const String& FontName,
                     Integer FontHeight, Boolean Selected, Cardinal BackgroundARGB, Cardinal TextARGB);

class TInternalListBox : public TListBox {
  HT_DECLARE_CLASS(TInternalListBox, TListBox)

 public:
  explicit TInternalListBox(TComponent* AOwner = nullptr);
  // The drawing surface's scale factor when the list was made.
  Single SurfaceScale = 1;

 protected:
  void MeasureItem(Integer Index, Integer& Height, const TListItemCanvas& Canvas) override;
  void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State, const TListItemCanvas& Canvas) override;
};

}  // namespace ht
