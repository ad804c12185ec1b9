#include "elements/forms/select_element_items.h"

#include <algorithm>
#include <cmath>

#include "canvas/pixels/raster_routines.h"
#include "document/document.h"
#include "platform/gfx/draw_target.h"
#include "platform/rtl/numbers.h"
#include "platform/ui/viewer_window.h"

namespace ht {

HT_DEFINE_CLASS(TInternalListBox)

namespace {

constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
// Item sizes in pixels: whatever an item's markup asks for, a row stays within what a window can show.
constexpr Integer kMaxItemPixels = 32767;

// The short-lived document of one item on the process's default canvas class (raises without one).
std::unique_ptr<THtDocument> ItemDocument(const String& FontName, Integer FontHeight) {
  std::unique_ptr<THtDocument> doc = Construct<THtDocument>();
  doc->DefaultFontName = FontName;
  doc->DefaultFontSize = static_cast<Single>(std::clamp(FontHeight, 1, 1000));
  return doc;
}

}  // namespace

void MeasureListItem(const String& Html, const String& FontName, Integer FontHeight, const TRect& ItemRect,
                     Single SurfaceScale, Integer& Height) {
  try {
    std::unique_ptr<THtDocument> doc = ItemDocument(FontName, FontHeight);
    doc->Parse(Html);
    doc->CalcSize(TRect{ItemRect.Left, ItemRect.Top, std::max(ItemRect.Left, ItemRect.Right - 16), ItemRect.Top + 1});
    const Double h = static_cast<Double>(doc->DocumentHeight) + Round(SurfaceScale * 6);
    if (std::isfinite(h)) Height = static_cast<Integer>(std::clamp<Double>(h, 1, kMaxItemPixels));
  } catch (...) {
    // One item that cannot be laid out keeps the height the list offered.
  }
}

Boolean DrawListItem(TObject* Target, const TRect& ItemRect, const String& Html, const String& FontName,
                     Integer FontHeight, Boolean Selected, Cardinal BackgroundARGB, Cardinal TextARGB) {
  try {
    std::unique_ptr<THtDocument> doc = ItemDocument(FontName, FontHeight);
    if (Selected) {
      doc->DefaultBackgroundColor = ColorToARGB(nullptr, clHighlight);
      doc->DefaultTextColor = ColorToARGB(nullptr, clHighlightText);
      doc->DefaultColorOnly = true;
    } else {
      doc->DefaultBackgroundColor = BackgroundARGB;
      doc->DefaultTextColor = TextARGB;
    }
    doc->Parse(Html);
    doc->CalcSize(ItemRect);
    doc->Draw(Target, ItemRect, ItemRect, 0, 0, 0);
    return true;
  } catch (...) {
    // A failing item stays blank; the list goes on with the next.
    return false;
  }
}

TInternalListBox::TInternalListBox(TComponent* AOwner) : TListBox(AOwner) { SetStyle(lbOwnerDrawVariable); }

void TInternalListBox::MeasureItem(Integer Index, Integer& Height, const TListItemCanvas& Canvas) {
  if (Index < 0 || Index >= Count()) return;
  MeasureListItem(Items().Get(Index), Font().Name(), std::abs(Font().Height()), Canvas.ItemRect(), SurfaceScale,
                  Height);
}

void TInternalListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State,
                                const TListItemCanvas& Canvas) {
  if (Index < 0 || Index >= Count() || !Canvas.Handle()) return;
  const Integer w = std::min(Rect.Right - Rect.Left, kMaxItemPixels), h = std::min(Rect.Bottom - Rect.Top, kMaxItemPixels);
  if (w <= 0 || h <= 0) return;
  try {
    // The item is painted into pixels of its own size, then laid onto the list's drawing context at its place.
    gfx::TCanvas target(w, h);
    if (!DrawListItem(&target, TRect{0, 0, w, h}, Items().Get(Index), Font().Name(), std::abs(Font().Height()),
                      State.Contains(odSelected), ColorToARGB(this, Color()), ColorToARGB(this, Font().Color())))
      return;
    gfx::TGfxSurface& pixels = target.Surface();
    HtPaintPixels(Canvas.Handle(), pixels.TopRow(), pixels.Width(), pixels.Height(), pixels.Stride(), Rect.Left,
                  Rect.Top);
  } catch (...) {
  }
}

}  // namespace ht
