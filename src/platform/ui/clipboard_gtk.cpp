// The GTK clipboard service (CLIPBOARD selection) and the choice of service.
#include <gtk/gtk.h>

#include <algorithm>

#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/ui_internal.h"

namespace ht {

namespace {

// What the program put on the clipboard, alive until GTK clears it (another owner took over, or the program set
// new data, which clears the old first).
struct TOwnedData {
  std::vector<THtClipboardFormat> Formats;
};
TOwnedData* gOwned = nullptr;  // the data GTK holds now, if this program owns the clipboard

GtkClipboard* Clipboard() {
  if (!HtDisplayAvailable()) throw EClipboardException(u"Cannot open clipboard: " + HtDisplayFailure());
  return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

void ProvideData(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
  const auto* owned = static_cast<const TOwnedData*>(data);
  if (info >= owned->Formats.size()) return;
  const THtClipboardFormat& f = owned->Formats[info];
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                         reinterpret_cast<const guchar*>(f.Data.data()), static_cast<gint>(f.Data.size()));
}

void ClearData(GtkClipboard*, gpointer data) {
  auto* owned = static_cast<TOwnedData*>(data);
  if (owned == gOwned) gOwned = nullptr;
  delete owned;
}

class TGtkClipboardService final : public THtClipboardService {
 public:
  void SetFormats(std::vector<THtClipboardFormat> Formats) override {
    GtkClipboard* clipboard = Clipboard();
    auto* owned = new TOwnedData{std::move(Formats)};
    std::vector<GtkTargetEntry> targets;
    targets.reserve(owned->Formats.size());
    for (size_t i = 0; i < owned->Formats.size(); ++i)
      targets.push_back(GtkTargetEntry{const_cast<gchar*>(owned->Formats[i].Target.c_str()), 0,
                                       static_cast<guint>(i)});
    // A list without formats still takes the clipboard: the previous owner's data is gone, as after emptying.
    static GtkTargetEntry none{const_cast<gchar*>(""), 0, 0};
    if (!gtk_clipboard_set_with_data(clipboard, targets.empty() ? &none : targets.data(),
                                     static_cast<guint>(targets.size()), ProvideData, ClearData, owned)) {
      delete owned;
      throw EClipboardException(u"Cannot open clipboard: the display refused the selection");
    }
    gOwned = owned;
    // Whatever the program owns may outlive it through a clipboard manager.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  }

  void AddFormat(THtClipboardFormat Format) override {
    Clipboard();
    std::vector<THtClipboardFormat> formats;
    if (gOwned) formats = gOwned->Formats;
    formats.erase(std::remove_if(formats.begin(), formats.end(),
                                 [&](const THtClipboardFormat& f) { return f.Target == Format.Target; }),
                  formats.end());
    formats.push_back(std::move(Format));
    SetFormats(std::move(formats));
  }

  bool Owned() override {
    Clipboard();
    return gOwned != nullptr;
  }

  std::vector<std::string> Targets() override {
    GtkClipboard* clipboard = Clipboard();
    std::vector<std::string> result;
    // Asked afresh every time: GTK's cached list lags behind an owner change until the display's notice of it
    // has been read, and a paste right after another program's copy must see that program's formats.
    GtkSelectionData* selection = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string("TARGETS"));
    if (!selection) return result;
    GdkAtom* atoms = nullptr;
    gint count = 0;
    if (gtk_selection_data_get_targets(selection, &atoms, &count)) {
      for (gint i = 0; i < count; ++i) {
        gchar* name = gdk_atom_name(atoms[i]);
        if (name) result.emplace_back(name);
        g_free(name);
      }
      g_free(atoms);
    }
    gtk_selection_data_free(selection);
    return result;
  }

  std::optional<std::string> GetBytes(std::string_view Target) override {
    GtkClipboard* clipboard = Clipboard();
    const GdkAtom atom = gdk_atom_intern(std::string(Target).c_str(), FALSE);
    GtkSelectionData* selection = gtk_clipboard_wait_for_contents(clipboard, atom);
    if (!selection) return std::nullopt;
    std::optional<std::string> result;
    const gint length = gtk_selection_data_get_length(selection);
    if (length >= 0) {
      const guchar* data = gtk_selection_data_get_data(selection);
      result.emplace(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    }
    gtk_selection_data_free(selection);
    return result;
  }

  std::optional<String> GetText() override {
    GtkClipboard* clipboard = Clipboard();
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    if (!text) return std::nullopt;
    String result = Utf8ToUtf16(text);
    g_free(text);
    return result;
  }
};

std::shared_ptr<THtClipboardService>& InstalledService() {
  static std::shared_ptr<THtClipboardService>* service = new std::shared_ptr<THtClipboardService>();
  return *service;
}

}  // namespace

bool THtClipboardService::HasTarget(std::string_view Target) {
  const std::vector<std::string> targets = Targets();
  return std::find(targets.begin(), targets.end(), Target) != targets.end();
}

THtClipboardService& HtClipboardService() {
  static TGtkClipboardService* gtkService = new TGtkClipboardService();
  if (const auto& installed = InstalledService()) return *installed;
  return *gtkService;
}

void HtSetClipboardService(std::shared_ptr<THtClipboardService> Service) { InstalledService() = std::move(Service); }

namespace ui_internal {

void StoreClipboardAtExit() noexcept {
  // Only data this program still owns is handed over; gtk_clipboard_store returns at once without a manager.
  if (gOwned) gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
}

}  // namespace ui_internal

}  // namespace ht
