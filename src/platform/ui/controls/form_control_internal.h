// Shared by the form controls' own files (edit.cpp ... memo.cpp, form_control_parts.cpp): the helpers that style
// and size their GTK parts, the focus follower and the native signal handlers. It includes GTK: nothing outside
// src/platform/ui/controls includes it.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/system_colors.h"
#include "platform/ui/controls/form_controls.h"
#include "platform/ui/ui_internal.h"

namespace ht {

namespace form_parts {

inline GtkWidget* W(void* p) { return static_cast<GtkWidget*>(p); }

constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;

// ---- Styling the native parts ----

std::string CssColor(TColor Color);
// A CSS string: backslashes and quotes escaped, line breaks and other control characters left out.
std::string CssString(const String& Text);
Integer FontPixels(const TFont& Font);
// A pango font for a control font.
PangoFontDescription* PangoFontOf(const TFont& Font);
// The height of a line of the font's text.
Integer FontLineHeight(const TFont& Font);
// The font and text colour as declarations.
std::string CssFont(const TFont& Font);
std::string CssBackground(TColor Color);
std::string CssBorder(TFormBorderStyle Style);
// The provider goes to every part, internal ones included: a provider on a part styles that part only.
void AddProvider(GtkWidget* Widget, GtkCssProvider* Provider);
void* NewProvider();
void LoadCss(void* Provider, const std::string& Css);
void FreeProvider(void*& Provider);
// Brings the part's style (and the font its text is measured with) up to date now: GTK would do it before the
// next frame, but a control's height is asked for at once.
void RefreshStyle(GtkWidget* Part);
// The part's natural height, whatever size it was asked to take.
Integer NaturalHeight(GtkWidget* Part);
// A container with a window of its own counts its children's drawing areas, which lie in its window, as if they
// lay in its parent: the area it may draw in would reach from the parent's origin to its own far corner, and the
// control's background would be painted over its neighbours. Its own bounds are the area it draws in.
void ClipToBounds(TWinControl& Control);
// The part fills the control: it is asked for exactly the control's size (a theme minimum above it is clipped by
// the control's window).
void PutPart(TWinControl& Control, GtkWidget* Part);
void SizePart(TWinControl& Control, void* Part);

String TextOf(const char* Utf8);
// UTF-16 positions and the code point offsets GTK counts in.
Integer CodePointsToUtf16(const String& Text, Integer CodePoints);
Integer Utf16ToCodePoints(const String& Text, Integer Index);
Integer CodePointCount(const String& Text);
gfloat AlignmentX(TAlignment A);

}  // namespace form_parts

// ---- Focus through native parts ----
//
// The control has the focus while one of its parts is the focus widget of its window. Leaving a part for another
// part of the same control is no exit, and neither is the window losing the desktop's focus (an open drop-down
// list, another program): the part stays its window's focus widget then. Where the focus went is looked at once
// the move is over.

class TFocusFollower {
 public:
  TFocusFollower(std::function<void()> Enter, std::function<void()> Exit)
      : FEnter(std::move(Enter)), FExit(std::move(Exit)) {}
  ~TFocusFollower() {
    if (FCheck) g_source_remove(FCheck);
    for (GtkWidget* part : FParts) {
      g_signal_handlers_disconnect_by_data(part, this);
      g_object_weak_unref(G_OBJECT(part), PartGone, this);
    }
  }
  TFocusFollower(const TFocusFollower&) = delete;
  TFocusFollower& operator=(const TFocusFollower&) = delete;

  void Watch(GtkWidget* Part) {
    FParts.push_back(Part);
    g_object_weak_ref(G_OBJECT(Part), PartGone, this);
    g_signal_connect(Part, "focus-in-event", G_CALLBACK(FocusIn), this);
    g_signal_connect(Part, "focus-out-event", G_CALLBACK(FocusOut), this);
  }
  bool AnyPartFocused() const {
    for (GtkWidget* part : FParts)
      if (gtk_widget_is_focus(part)) return true;
    return false;
  }

 private:
  static void PartGone(gpointer p, GObject* gone) {
    auto* self = static_cast<TFocusFollower*>(p);
    self->FParts.erase(std::remove(self->FParts.begin(), self->FParts.end(), reinterpret_cast<GtkWidget*>(gone)),
                       self->FParts.end());
  }
  static gboolean FocusIn(GtkWidget*, GdkEventFocus*, gpointer p) {
    auto* self = static_cast<TFocusFollower*>(p);
    if (!self->FInside) {
      self->FInside = true;
      ui_internal::GuardCallback([self] { self->FEnter(); });
    }
    return FALSE;
  }
  static gboolean FocusOut(GtkWidget*, GdkEventFocus*, gpointer p) {
    auto* self = static_cast<TFocusFollower*>(p);
    if (!self->FCheck) self->FCheck = g_idle_add_full(G_PRIORITY_HIGH_IDLE, Check, self, nullptr);
    return FALSE;
  }
  static gboolean Check(gpointer p) {
    auto* self = static_cast<TFocusFollower*>(p);
    self->FCheck = 0;
    if (self->FInside && !self->AnyPartFocused()) {
      self->FInside = false;
      ui_internal::GuardCallback([self] { self->FExit(); });
    }
    return G_SOURCE_REMOVE;
  }

  std::function<void()> FEnter, FExit;
  std::vector<GtkWidget*> FParts;
  bool FInside = false;
  unsigned FCheck = 0;
};

// Watches every part below Widget that takes the focus, apart from entries (watched on their own).
void WatchFocusableParts(TFocusFollower& Focus, GtkWidget* Widget, bool Top);

// The native signals of the form controls, each handler guarded; every control's file defines its own.
struct TFormControlSignals {
  static gboolean Motion(GtkWidget*, GdkEventMotion* e, gpointer p);
  static void WatchMotion(TWinControl* c, GtkWidget* part);

  static void EditChanged(GtkEditable*, gpointer p);

  static void NumberChanged(GtkEditable*, gpointer p);
  static gint NumberInput(GtkSpinButton* spin, gdouble* value, gpointer p);
  static gboolean NumberOutput(GtkSpinButton* spin, gpointer p);

  static void PickerActivate(GtkEntry*, gpointer p);
  static gboolean PickerFocusOut(GtkWidget*, GdkEventFocus*, gpointer p);
  static void CalendarDay(GtkCalendar* cal, gpointer p);
  static void CalendarDoubleClick(GtkCalendar*, gpointer p);
  static void PopoverShown(GtkWidget*, gpointer p);
  static void PopoverClosed(GtkPopover*, gpointer p);

  static void ComboChanged(GtkComboBox*, gpointer p);
  static void ComboEntryChanged(GtkEditable*, gpointer p);
  static void ComboPopup(GObject*, GParamSpec*, gpointer p);

  static void MemoChanged(GtkTextBuffer*, gpointer p);
  // Typing beyond MaxLength: only what fits goes in.
  static void MemoInsert(GtkTextBuffer* buffer, GtkTextIter* at, gchar* text, gint length, gpointer p);
};

}  // namespace ht
