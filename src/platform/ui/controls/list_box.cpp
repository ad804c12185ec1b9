/*
 * Keeps a list of strings with a height for each item, and scrolls, paints and selects them by
 * mouse and keyboard. A change of items, style or font only marks the heights outdated and queues
 * an idle call; EnsureHeights measures them again there, or earlier when painting, hit testing or
 * scrolling needs them. The heights and the pixel offset FScrollY together give the place of each
 * item, and UpdateScrollBar keeps that offset and the bar within the content. Mouse and keyboard
 * choices meet in UserChoose, which updates the selection and then raises OnClick. With multiple
 * selection the flags in FSelected count, otherwise FItemIndex alone.
 */
#include "platform/ui/controls/list_box.h"

#include <gtk/gtk.h>

#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_control_internal.h"
#include "platform/ui/viewer_window.h"

namespace ht {

using namespace form_parts;

HT_DEFINE_CLASS(TListBox)

namespace {

void SetSource(cairo_t* cr, TColor Color) {
  const Cardinal rgb = ControlColorToRGB(Color);
  cairo_set_source_rgb(cr, (rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0);
}

void FillRect(cairo_t* cr, const TRect& R, TColor Color) {
  if (R.Right <= R.Left || R.Bottom <= R.Top || Color == clNone) return;
  SetSource(cr, Color);
  cairo_rectangle(cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  cairo_fill(cr);
}

// Upper limit for an item's height, whether set by code, taken from the font or returned by a
// measure handler.
constexpr Integer kMaxItemHeight = 32767;

}  // namespace

// The scroll bar exists before the first FontChanged and SetBounds. FontChanged gives FItemHeight
// its first value from the font, as no height has been set by code yet.
TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
  TabStop = true;
  SetColor(clWindow);
  ClipToBounds(*this);
  FScrollBar = HtCreateControlScrollBar(*this, sbVertical);
  FScrollBar->OnChange = [this](IHtScrollBar* bar) {
    FScrollY = bar->Position();
    Invalidate();
  };
  FontChanged();
  SetBounds(0, 0, 121, 97);
}

// Tells a MouseDown still on the stack that the list is gone, then cuts what holds a bare pointer
// to it: the queued idle call and the callback of the items.
TListBox::~TListBox() {
  if (FFreed) *FFreed = true;
  if (FLayoutIdle) g_source_remove(FLayoutIdle);
  FLayoutIdle = 0;
  FItems->OnChange = nullptr;
  FScrollBar.reset();
}

void TListBox::AddItem(const String& Item) { FItems->Add(Item); }

void TListBox::Clear() { FItems->Clear(); }

// Runs after every change of the string list and keeps FSelected exactly as long as the list,
// which lets other methods index it after checking against Count alone. An item index or anchor
// past the new end becomes -1: with item 4 of five chosen, removing one item leaves nothing
// chosen. OnClick is not raised.
void TListBox::ItemsChanged() {
  const size_t n = static_cast<size_t>(FItems->Count());
  if (n == 0) FSelected.clear();
  FSelected.resize(n, false);
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  if (FAnchor >= FItems->Count()) FAnchor = -1;
  FHeightsValid = false;
  ScheduleLayout();
  Invalidate();
}

// Heights and the scroll bar are brought up to date once the changes of this round are made, before the next
// paint: a list filled item by item is measured once.
void TListBox::ScheduleLayout() {
  if (FLayoutIdle) return;
  FLayoutIdle = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE + 10,
      +[](gpointer p) -> gboolean {
        auto* self = static_cast<TListBox*>(p);
        // Cleared before the work, so that a change made during the update can queue a new call
        // and the destructor does not remove a source that has already run.
        self->FLayoutIdle = 0;
        ui_internal::GuardCallback([self] { self->UpdateScrollBar(); });
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void TListBox::SetStyle(TListBoxStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  RecreateWnd();
}

void TListBox::SetItemHeight(Integer Value) {
  // Set even when the value stays the same: from now on FontChanged leaves the height alone.
  FItemHeightSet = true;
  Value = std::clamp(Value, 1, kMaxItemHeight);
  if (Value == FItemHeight) return;
  FItemHeight = Value;
  RecreateWnd();
}

// No window is made anew: the heights are marked outdated, a layout is queued and the list is
// repainted.
void TListBox::RecreateWnd() {
  FHeightsValid = false;
  ScheduleLayout();
  Invalidate();
}

// An index out of range counts as -1, no item. The anchor moves along, so a later Shift choice
// extends from here. OnClick is not raised, and the flags of a multiple selection stay as they
// are.
void TListBox::SetItemIndex(Integer Value) {
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  if (Value == FItemIndex) return;
  FItemIndex = Value;
  FAnchor = Value;
  if (Value >= 0) MakeVisible(Value);
  Invalidate();
}

// Switching either way drops the old flags. Switching on carries the current item over as the only
// selected one; after switching off, FItemIndex alone decides again.
void TListBox::SetMultiSelect(bool Value) {
  if (Value == FMultiSelect) return;
  FMultiSelect = Value;
  std::fill(FSelected.begin(), FSelected.end(), false);
  if (Value && FItemIndex >= 0) FSelected[static_cast<size_t>(FItemIndex)] = true;
  Invalidate();
}

bool TListBox::Selected(Integer Index) const {
  if (Index < 0 || Index >= FItems->Count()) return false;
  return FMultiSelect ? static_cast<bool>(FSelected[static_cast<size_t>(Index)]) : Index == FItemIndex;
}

// With single selection, deselecting an item other than the current one changes nothing.
void TListBox::SetSelected(Integer Index, bool Value) {
  if (Index < 0 || Index >= FItems->Count()) return;
  if (FMultiSelect) {
    FSelected[static_cast<size_t>(Index)] = Value;
  } else if (Value) {
    FItemIndex = Index;
  } else if (Index == FItemIndex) {
    FItemIndex = -1;
  }
  Invalidate();
}

Integer TListBox::SelCount() const {
  if (!FMultiSelect) return FItemIndex >= 0 ? 1 : 0;
  return static_cast<Integer>(std::count(FSelected.begin(), FSelected.end(), true));
}

Integer TListBox::Border() const { return FBorderStyle == bsNone ? 0 : 1; }

// The client area inside the border, less the scroll bar when it shows.
TRect TListBox::ItemsArea() const {
  const Integer b = Border();
  // The lower bound b keeps the rectangle from turning inside out when the control is smaller than
  // its border.
  TRect r{b, b, std::max(b, Width() - b), std::max(b, Height() - b)};
  if (FScrollBar && FScrollBar->Visible()) r.Right = std::max(r.Left, r.Right - FScrollBar->Thickness());
  return r;
}

// Measures only when needed. Only lbOwnerDrawVariable depends on the width, so for the other
// styles a new width leaves valid heights valid.
void TListBox::EnsureHeights() {
  // The scroll bar is not taken off this width: showing or hiding it therefore does not outdate
  // the heights, which could otherwise switch the bar back and forth.
  const Integer width = std::max(0, Width() - 2 * Border());
  if (FHeightsValid && (FStyle != lbOwnerDrawVariable || width == FMeasuredWidth)) return;
  // A measure handler may ask for ItemRect or scroll, which leads back here; the inner call
  // returns and works with the heights known so far.
  if (FMeasuring) return;
  FMeasuring = true;
  // Resets the flag on an exception from a handler too; otherwise the list would never measure
  // again.
  struct TBack {
    bool& F;
    ~TBack() { F = false; }
  } back{FMeasuring};
  const Integer n = FItems->Count();
  if (n == 0) FScrollY = 0;
  FHeights.assign(static_cast<size_t>(n), FItemHeight);
  FMeasuredWidth = width;
  if (FStyle == lbOwnerDrawVariable && n > 0) {
    // Items are measured on a scratch context: the window may not be on the screen yet.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    struct TFree {
      cairo_surface_t* S;
      cairo_t* C;
      ~TFree() {
        cairo_destroy(C);
        cairo_surface_destroy(S);
      }
    } freeing{surface, cr};
    // The current count is checked as well as n, because the handler may remove items while the
    // loop runs.
    for (Integer i = 0; i < n && i < FItems->Count(); ++i) {
      Integer h = FItemHeight;
      TListItemCanvas canvas;
      canvas.FHandle = cr;
      canvas.FItemRect = TRect{0, 0, width, h};
      cairo_save(cr);
      MeasureItem(i, h, canvas);
      cairo_restore(cr);
      // A height of 0 is allowed: such an item takes no space, is not painted and cannot be hit.
      if (static_cast<size_t>(i) < FHeights.size()) FHeights[static_cast<size_t>(i)] = std::clamp(h, 0, kMaxItemHeight);
    }
  }
  FHeights.resize(static_cast<size_t>(FItems->Count()), FItemHeight);
  // Set before UpdateScrollBar, which comes back here through ContentHeight and must find the
  // heights valid instead of measuring again.
  FHeightsValid = true;
  back.F = false;
  // New heights: the scroll position and the bar follow.
  UpdateScrollBar();
}

// Added up in 64 bits and capped, so that sums with positions still fit an Integer: 40000 items of
// 32767 pixels make 1310680000, which is cut to 1073741823.
Integer TListBox::ContentHeight() {
  EnsureHeights();
  Int64 total = 0;
  for (Integer h : FHeights) total += h;
  return static_cast<Integer>(std::min<Int64>(total, 0x3FFFFFFF));
}

// The bar shows when the content is higher than the area and the list is wider than the bar. In a
// list 97 high with a border the area is 95; ten items of 20 make 200, so FScrollY may reach 105.
void TListBox::UpdateScrollBar() {
  if (!FScrollBar) return;
  const Integer content = ContentHeight();
  const Integer b = Border();
  const Integer areaHeight = std::max(0, Height() - 2 * b);
  const bool show = content > areaHeight && Width() - 2 * b > FScrollBar->Thickness();
  if (show) {
    FScrollBar->SetBounds(TRect{Width() - b - FScrollBar->Thickness(), b, Width() - b, Height() - b});
    FScrollBar->SetParams(0, content, areaHeight);
  }
  // Clamped whether or not the bar shows: when the items shrink to fit, the list goes back to the
  // top.
  FScrollY = std::clamp(FScrollY, 0, std::max(0, content - areaHeight));
  if (show) FScrollBar->SetPositionSilently(FScrollY);
  if (show != FScrollBar->Visible()) FScrollBar->SetVisible(show);
}

void TListBox::ScrollTo(Integer Y) {
  const Integer areaHeight = std::max(0, Height() - 2 * Border());
  Y = std::clamp(Y, 0, std::max(0, ContentHeight() - areaHeight));
  if (Y == FScrollY) return;
  FScrollY = Y;
  if (FScrollBar && FScrollBar->Visible()) FScrollBar->SetPositionSilently(Y);
  Invalidate();
}

// The rectangle is in the control's coordinates and may lie outside the visible area. With a
// border of 1, FScrollY 30 and items of 20, item 2 starts at 1 - 30 + 40 = 11 and ends at 31. An
// index out of range gives an empty rectangle.
TRect TListBox::ItemRect(Integer Index) {
  EnsureHeights();
  if (Index < 0 || Index >= static_cast<Integer>(FHeights.size())) return TRect{};
  const TRect area = ItemsArea();
  Int64 top = area.Top - FScrollY;
  for (Integer i = 0; i < Index; ++i) top += FHeights[static_cast<size_t>(i)];
  top = std::clamp<Int64>(top, -0x3FFFFFFF, 0x3FFFFFFF);
  const Integer t = static_cast<Integer>(top);
  return TRect{area.Left, t, area.Right, t + FHeights[static_cast<size_t>(Index)]};
}

// A position on the border, on the scroll bar or below the last item hits nothing: the result is
// -1, or the item count when Existing is false.
Integer TListBox::ItemAtPos(const TPoint& Pos, bool Existing) {
  EnsureHeights();
  const TRect area = ItemsArea();
  const Integer n = static_cast<Integer>(FHeights.size());
  if (Pos.X >= area.Left && Pos.X < area.Right && Pos.Y >= area.Top && Pos.Y < area.Bottom) {
    Int64 top = area.Top - FScrollY;
    for (Integer i = 0; i < n; ++i) {
      const Int64 bottom = top + FHeights[static_cast<size_t>(i)];
      if (Pos.Y >= top && Pos.Y < bottom) return i;
      top = bottom;
    }
  }
  return Existing ? -1 : n;
}

// The first item whose bottom lies below the scroll offset, even if its top is scrolled away: with
// items of 20 and FScrollY 30 it is item 1. Being const, it uses the heights of the last
// measurement.
Integer TListBox::TopIndex() const {
  Int64 top = 0;
  for (size_t i = 0; i < FHeights.size(); ++i) {
    top += FHeights[i];
    if (top > FScrollY) return static_cast<Integer>(i);
  }
  return 0;
}

// ScrollTo limits the offset, so an item near the end may not reach the top: with ten items of 20
// in an area of 95, item 8 asks for 160 and gets 105.
void TListBox::SetTopIndex(Integer Value) {
  EnsureHeights();
  Value = std::clamp(Value, 0, std::max(0, static_cast<Integer>(FHeights.size()) - 1));
  Int64 y = 0;
  for (Integer i = 0; i < Value; ++i) y += FHeights[static_cast<size_t>(i)];
  ScrollTo(static_cast<Integer>(std::min<Int64>(y, 0x3FFFFFFF)));
}

// Scrolls by the least that shows the item. One that hangs over the bottom moves up by the
// overhang, but no further than its own top: from 50 to 250 in an area from 1 to 96, it moves by
// 49 and not 154, so a tall item shows its beginning.
void TListBox::MakeVisible(Integer Index) {
  const TRect r = ItemRect(Index);
  if (r.Bottom <= r.Top && Index < 0) return;
  const TRect area = ItemsArea();
  if (r.Top < area.Top)
    ScrollTo(FScrollY - (area.Top - r.Top));
  else if (r.Bottom > area.Bottom)
    ScrollTo(FScrollY + std::min(r.Bottom - area.Bottom, r.Top - area.Top));
}

// The border narrows the width that items are measured for, hence the new layout.
void TListBox::SetBorderStyle(TFormBorderStyle Value) {
  Value = Value == bsNone ? bsNone : bsSingle;
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TListBox::SetBevelKind(TBevelKind Value) {
  FBevelKind = Value;
  Invalidate();
}

// Height comes in as FItemHeight and stays so when there is no handler.
void TListBox::MeasureItem(Integer Index, Integer& Height, const TListItemCanvas& Canvas) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height, Canvas);
}

// lbStandard ignores OnDrawItem; an owner-drawn list without a handler gets the default look.
void TListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State, const TListItemCanvas& Canvas) {
  if (FStyle != lbStandard && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State, Canvas);
    return;
  }
  DrawDefaultItem(Index, Rect, State, Canvas);
}

void TListBox::DrawDefaultItem(Integer Index, const TRect& Rect, TOwnerDrawState State,
                               const TListItemCanvas& Canvas) {
  cairo_t* cr = static_cast<cairo_t*>(Canvas.Handle());
  if (!cr || Index < 0 || Index >= FItems->Count()) return;
  const bool selected = State.Contains(odSelected);
  FillRect(cr, Rect, selected ? clHighlight : Color());
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = PangoFontOf(Font());
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // The item's text as it is: never markup.
  const std::string text = Utf16ToUtf8(FItems->Strings(Index));
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  // Two pixels stay free on either side; text that does not fit ends in an ellipsis.
  pango_layout_set_width(layout, std::max(0, Rect.Right - Rect.Left - 4) * PANGO_SCALE);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  // Disabled wins over selected for the text colour, while the background still shows the
  // selection.
  SetSource(cr, State.Contains(odDisabled) ? clGrayText : selected ? clHighlightText : Font().Color());
  // Centred by the measured height: text 16 high in an item of 20 starts 2 pixels down.
  cairo_move_to(cr, Rect.Left + 2, Rect.Top + (Rect.Bottom - Rect.Top - h) / 2);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  if (State.Contains(odFocused)) {
    SetSource(cr, selected ? clHighlightText : clWindowText);
    const double dash = 1;
    cairo_set_dash(cr, &dash, 1, 0);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, Rect.Left + 0.5, Rect.Top + 0.5, Rect.Right - Rect.Left - 1, Rect.Bottom - Rect.Top - 1);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
}

void TListBox::Paint() {
  cairo_t* cr = static_cast<cairo_t*>(Canvas().Handle());
  if (!cr) return;
  // Comes before ItemsArea, since measuring can show or hide the scroll bar and so change the
  // area.
  EnsureHeights();
  const TRect area = ItemsArea();
  const TRect clip = Canvas().ClipRect();
  const bool focused = Focused();
  Int64 top = area.Top - FScrollY;
  Integer below = area.Top;  // where the items end
  // Both bounds are read anew for each item, because a draw handler may change the list during the
  // loop.
  for (Integer i = 0; i < static_cast<Integer>(FHeights.size()) && i < FItems->Count(); ++i) {
    const Int64 bottom = top + FHeights[static_cast<size_t>(i)];
    if (bottom > area.Top && top < area.Bottom && bottom > top) {
      const TRect r{area.Left, static_cast<Integer>(top), area.Right, static_cast<Integer>(bottom)};
      // Only this part may be painted, yet the handler gets the full rectangle r: an item from 81
      // to 101 in an area ending at 96 keeps its height of 20 and is cut off at 96.
      const TRect visible{r.Left, std::max(r.Top, std::max(area.Top, clip.Top)), r.Right,
                          std::min(r.Bottom, std::min(area.Bottom, clip.Bottom))};
      if (visible.Bottom > visible.Top) {
        TOwnerDrawState state;
        if (Selected(i)) state.Include(odSelected);
        if (focused && i == FItemIndex) state.Include(odFocused);
        if (!Enabled()) state.Include(odDisabled);
        TListItemCanvas canvas;
        canvas.FHandle = cr;
        canvas.FItemRect = r;
        cairo_save(cr);
        cairo_rectangle(cr, visible.Left, visible.Top, visible.Right - visible.Left, visible.Bottom - visible.Top);
        cairo_clip(cr);
        // The item is drawn by a callback: the context comes back as it was, whatever the callback did.
        struct TRestore {
          cairo_t* C;
          ~TRestore() { cairo_restore(C); }
        } restore{cr};
        DrawItem(i, r, state, canvas);
      }
    }
    top = bottom;
    if (top >= area.Bottom) break;
  }
  // When the items fill the area, this equals its bottom and the rectangle to fill is empty.
  below = static_cast<Integer>(std::clamp<Int64>(top, area.Top, area.Bottom));
  // Below the last item: the list's colour.
  FillRect(cr, TRect{area.Left, below, area.Right, area.Bottom}, Color());
  if (FBorderStyle != bsNone) {
    SetSource(cr, clBtnShadow);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, std::max(0, Width() - 1), std::max(0, Height() - 1));
    cairo_stroke(cr);
  }
}

// A new width outdates the heights of lbOwnerDrawVariable only. UpdateScrollBar then measures at
// once, without waiting for the idle call.
void TListBox::Resize() {
  if (FStyle == lbOwnerDrawVariable) FHeightsValid = FHeightsValid && Width() - 2 * Border() == FMeasuredWidth;
  UpdateScrollBar();
  Invalidate();
  TWinControl::Resize();
}

void TListBox::FontChanged() {
  if (!FItemHeightSet) {
    // A line of the font, as the list shows its text.
    FItemHeight = std::clamp(FontLineHeight(Font()) + 2, 1, kMaxItemHeight);
  }
  FHeightsValid = false;
  ScheduleLayout();
  TWinControl::FontChanged();
}

// Takes the same path as a click, OnClick included.
void TListBox::PickItem(Integer Index, TShiftState Shift) { UserChoose(Index, Shift); }

// Shift selects from the anchor to the item and leaves the anchor in place: with anchor 2, item 5
// selects 2 to 5, and item 1 after that selects 1 to 2. Ctrl with Shift adds the range to what is
// selected; Ctrl alone toggles one item. A plain choice selects just that item, and both of these
// move the anchor.
void TListBox::UserChoose(Integer Index, TShiftState Shift) {
  if (Index < 0 || Index >= FItems->Count()) return;
  if (FMultiSelect) {
    if (Shift.Contains(ssShift) && FAnchor >= 0) {
      if (!Shift.Contains(ssCtrl)) std::fill(FSelected.begin(), FSelected.end(), false);
      for (Integer i = std::min(FAnchor, Index); i <= std::max(FAnchor, Index); ++i)
        FSelected[static_cast<size_t>(i)] = true;
    } else if (Shift.Contains(ssCtrl)) {
      FSelected[static_cast<size_t>(Index)] = !FSelected[static_cast<size_t>(Index)];
      FAnchor = Index;
    } else {
      std::fill(FSelected.begin(), FSelected.end(), false);
      FSelected[static_cast<size_t>(Index)] = true;
      FAnchor = Index;
    }
  } else {
    FAnchor = Index;
  }
  FItemIndex = Index;
  MakeVisible(Index);
  Invalidate();
  // Last on purpose: the handler may destroy the list, so no member may be touched after it.
  if (OnClick) OnClick(this);
}

void TListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && CanFocus() && !Focused()) SetFocus();
  TWinControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const Integer index = ItemAtPos(TPoint{X, Y});
  if (index < 0) return;
  // The flag lives on the stack, where it outlives the list; the destructor sets it through
  // FFreed. A MouseDown nested in a handler passes the news on to the outer one, whose flag the
  // destructor did not see.
  bool freed = false;
  bool* const outer = FFreed;
  FFreed = &freed;
  UserChoose(index, Shift);
  if (freed) {
    if (outer) *outer = true;
    return;
  }
  FFreed = outer;
  if (Shift.Contains(ssDouble) && OnDblClick) OnDblClick(this);
}

// The base runs first, and a key it sets to 0 is not handled further. Here too, 0 marks a key as
// used up.
void TListBox::KeyDown(Word& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  const Integer n = FItems->Count();
  if (n == 0 || Key == 0) return;
  const Integer current = FItemIndex;
  Integer next = current;
  // A page is one row less than fits, so that a row of the old page stays in view: an area of 95
  // with items of 20 gives 4 - 1 = 3.
  const Integer pageRows = std::max(1, (ItemsArea().Bottom - ItemsArea().Top) / std::max(1, FItemHeight) - 1);
  switch (Key) {
    case VK_UP: next = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: next = current + 1; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = n - 1; break;
    case VK_PRIOR: next = current - pageRows; break;
    case VK_NEXT: next = (current < 0 ? 0 : current) + pageRows; break;
    case VK_SPACE:
      if (FMultiSelect && current >= 0) {
        // Passed on as a Ctrl choice, which toggles the current item and keeps the others.
        UserChoose(current, TShiftState{ssCtrl});
        Key = 0;
      }
      return;
    default: return;
  }
  Key = 0;
  next = std::clamp(next, 0, n - 1);
  // At either end the key is used up but nothing is chosen again, so OnClick is not raised.
  if (next == current) return;
  // Without Ctrl, so that moving selects the new item instead of toggling it; Shift still extends
  // the range.
  UserChoose(next, Shift - TShiftState{ssCtrl});
}

// A notch is a delta of 120: with items of 20 it scrolls up by 120 * 3 * 20 / 120 = 60 pixels, and
// -120 scrolls down as far. The result is true even when the list cannot scroll further.
bool TListBox::DoMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) {
  if (TWinControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // Three rows of the item height a notch, as lists scroll.
  ScrollTo(FScrollY - static_cast<Integer>(static_cast<Int64>(WheelDelta) * 3 * FItemHeight / 120));
  return true;
}

// Paint draws the focus frame only while the list has the focus, so gaining and losing it both
// need a repaint.
void TListBox::DoEnter() {
  Invalidate();
  TWinControl::DoEnter();
}

void TListBox::DoExit() {
  Invalidate();
  TWinControl::DoExit();
}

}  // namespace ht
