#include "platform/ui/drop_target.h"

#include <gtk/gtk.h>

#include "platform/rtl/unicode.h"
#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/ui_internal.h"

namespace ht {

namespace {

GtkWidget* W(void* p) { return static_cast<GtkWidget*>(p); }

}  // namespace

// The widget's drag-destination signals, each passed on to the target's handlers (an exception stays on this side
// of GTK). No default handling of GTK's is switched on: the target answers every step itself.
struct TDropSignals {
  static THtDropTarget* Self(gpointer p) { return static_cast<THtDropTarget*>(p); }

  // The first accepted format the drag offers, in the target's order of preference; GDK_NONE when none.
  static GdkAtom Preferred(THtDropTarget* t, GdkDragContext* ctx) {
    for (const String& f : t->FFormats) {
      const GdkAtom a = gdk_atom_intern(Utf16ToUtf8(f).c_str(), FALSE);
      for (GList* l = gdk_drag_context_list_targets(ctx); l; l = l->next)
        if (GDK_POINTER_TO_ATOM(l->data) == a) return a;
    }
    return GDK_NONE;
  }

  static gboolean Motion(GtkWidget*, GdkDragContext* ctx, gint x, gint y, guint time, gpointer p) {
    THtDropTarget* t = Self(p);
    if (!t->FRegistered) return FALSE;
    // Whatever it offers, a drag over the window is a copy.
    gdk_drag_status(ctx, GDK_ACTION_COPY, time);
    const TPoint pt{x, y};
    ui_internal::GuardCallback([t, &pt] {
      if (!t->FInside) {
        t->FInside = true;
        if (t->OnDragEnter) t->OnDragEnter(pt);
      }
      if (t->OnDragOver) t->OnDragOver(pt);
    });
    return TRUE;
  }

  static void Leave(GtkWidget*, GdkDragContext*, guint, gpointer p) {
    THtDropTarget* t = Self(p);
    if (!t->FInside) return;
    t->FInside = false;
    if (t->OnDragLeave) ui_internal::GuardCallback([t] { t->OnDragLeave(); });
  }

  static gboolean Drop(GtkWidget* w, GdkDragContext* ctx, gint x, gint y, guint time, gpointer p) {
    THtDropTarget* t = Self(p);
    if (!t->FRegistered) return FALSE;
    t->FInside = false;
    t->FDropPoint = TPoint{x, y};
    const GdkAtom format = Preferred(t, ctx);
    if (format == GDK_NONE) {
      // Nothing readable: the drop is taken and changes nothing.
      if (t->OnDrop) {
        const TPoint pt = t->FDropPoint;
        ui_internal::GuardCallback([t, &pt] { t->OnDrop(THtDropData{}, pt); });
      }
      gtk_drag_finish(ctx, FALSE, FALSE, time);
      return TRUE;
    }
    // The data arrives in "drag-data-received".
    gtk_drag_get_data(w, ctx, format, time);
    return TRUE;
  }

  static void Received(GtkWidget*, GdkDragContext* ctx, gint, gint, GtkSelectionData* sd, guint, guint time,
                       gpointer p) {
    THtDropTarget* t = Self(p);
    THtDropData data;
    gint length = 0;
    const guchar* bytes = sd ? gtk_selection_data_get_data_with_length(sd, &length) : nullptr;
    const bool got = bytes && length >= 0;
    if (got) {
      gchar* name = gdk_atom_name(gtk_selection_data_get_target(sd));
      data.Format = name ? Utf8ToUtf16(name) : String();
      g_free(name);
      data.Bytes.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    }
    if (t->FRegistered && t->OnDrop) {
      const TPoint pt = t->FDropPoint;
      ui_internal::GuardCallback([t, &data, &pt] { t->OnDrop(data, pt); });
    }
    gtk_drag_finish(ctx, got ? TRUE : FALSE, FALSE, time);
  }
};

THtDropTarget::THtDropTarget(TWinControl& Control, std::vector<String> Formats) : FFormats(std::move(Formats)) {
  HtRequireDisplay();
  FWidget = Control.NativeWidget();
  GtkWidget* w = W(FWidget);
  FHandlers.push_back(g_signal_connect(w, "drag-motion", G_CALLBACK(TDropSignals::Motion), this));
  FHandlers.push_back(g_signal_connect(w, "drag-leave", G_CALLBACK(TDropSignals::Leave), this));
  FHandlers.push_back(g_signal_connect(w, "drag-drop", G_CALLBACK(TDropSignals::Drop), this));
  FHandlers.push_back(g_signal_connect(w, "drag-data-received", G_CALLBACK(TDropSignals::Received), this));
}

THtDropTarget::~THtDropTarget() {
  GtkWidget* w = W(FWidget);
  for (unsigned long h : FHandlers) g_signal_handler_disconnect(w, h);
  if (FRegistered) gtk_drag_dest_unset(w);
}

void THtDropTarget::Register() {
  if (FRegistered) return;
  std::vector<std::string> names;
  names.reserve(FFormats.size());
  for (const String& f : FFormats) names.push_back(Utf16ToUtf8(f));
  std::vector<GtkTargetEntry> entries;
  // Other programs' drags and this program's own alike.
  for (size_t i = 0; i < names.size(); ++i)
    entries.push_back(GtkTargetEntry{const_cast<gchar*>(names[i].c_str()), 0, static_cast<guint>(i)});
  gtk_drag_dest_set(W(FWidget), static_cast<GtkDestDefaults>(0), entries.data(), static_cast<gint>(entries.size()),
                    GDK_ACTION_COPY);
  FRegistered = true;
}

void THtDropTarget::Revoke() {
  if (!FRegistered) return;
  gtk_drag_dest_unset(W(FWidget));
  FRegistered = false;
  // A drag still over the window leaves it now.
  if (FInside) {
    FInside = false;
    if (OnDragLeave) OnDragLeave();
  }
}

}  // namespace ht
