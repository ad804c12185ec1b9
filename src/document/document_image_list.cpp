// Image-list entries as image-file bytes, for documents that show the pictures of their host's image list.
#include "canvas/canvas.h"
#include "document/document.h"
#include "platform/ui/image_list.h"

namespace ht {

THtBytes THtDocument::ImageListItemtoBytes(TObject* ImageList, Integer Index) {
  // The list encodes its own pictures, so every back-end answers the same bytes for it.
  if (Is<TCustomImageList>(ImageList)) return static_cast<TCustomImageList*>(ImageList)->GetPng(Index);
  const THtCanvasClass cls = HtDefaultCanvasClass ? HtDefaultCanvasClass : THtCanvas::ClassRef();
  return cls->ImageListItemtoBytes(ImageList, Index);
}

}  // namespace ht
