#include "platform/ui/icon_theme.h"

#include <gtk/gtk.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/image_list.h"
#include "platform/ui/main_loop.h"

namespace ht {

namespace {

constexpr size_t kMaxNameBytes = 1024 * 4;  // 1024 characters of UTF-16 are at most this many bytes of UTF-8
constexpr uint32_t kFallbackGrey = 0xFF808080u;

std::mutex& ThemeLock() {
  static std::mutex lock;
  return lock;
}

// The theme object of these lookups and the desktop theme name it was last given; under ThemeLock. Made on first
// use and kept for the process, as the other process-wide registries are.
GtkIconTheme* gTheme = nullptr;
std::string gThemeName;

GtkIconTheme* Theme() {
  if (!gTheme) gTheme = gtk_icon_theme_new();
  return gTheme;
}

// On the main thread: starts GTK when nothing has yet (that registers its built-in icons, the missing-image icon
// among them, even without a display) and gives the theme object the desktop's theme name.
void FollowDesktopTheme() {
  if (!IsMainThread()) return;
  if (!HtDisplayAvailable()) return;
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-icon-theme-name", &name, nullptr);
  const std::string value = name ? name : "";
  g_free(name);
  std::lock_guard<std::mutex> guard(ThemeLock());
  if (value.empty() || value == gThemeName) return;
  gThemeName = value;
  gtk_icon_theme_set_custom_theme(Theme(), gThemeName.c_str());
}

bool SizeInRange(Integer Size) { return Size >= IconThemeMinSize && Size <= IconThemeMaxSize; }

// The pixbuf at exactly Size x Size (a theme may hand out another size despite being asked), as PNG bytes.
THtBytes PixbufToPng(GdkPixbuf* Pixbuf, Integer Size) {
  GdkPixbuf* scaled = nullptr;
  if (gdk_pixbuf_get_width(Pixbuf) != Size || gdk_pixbuf_get_height(Pixbuf) != Size) {
    scaled = gdk_pixbuf_scale_simple(Pixbuf, Size, Size, GDK_INTERP_BILINEAR);
    if (!scaled) return THtBytes();
    Pixbuf = scaled;
  }
  THtBytes result;
  if (gdk_pixbuf_get_colorspace(Pixbuf) == GDK_COLORSPACE_RGB && gdk_pixbuf_get_bits_per_sample(Pixbuf) == 8) {
    const int channels = gdk_pixbuf_get_n_channels(Pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(Pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(Pixbuf);
    const guchar* bytes = gdk_pixbuf_read_pixels(Pixbuf);
    if ((channels == 4 && alpha) || (channels == 3 && !alpha)) {
      std::vector<uint32_t> pixels(static_cast<size_t>(Size) * Size);
      for (Integer y = 0; y < Size; ++y) {
        const guchar* p = bytes + static_cast<ptrdiff_t>(y) * stride;
        for (Integer x = 0; x < Size; ++x, p += channels) {
          const uint32_t a = alpha ? p[3] : 255u;
          pixels[static_cast<size_t>(y) * Size + x] = a << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
      }
      result = TPicture(Size, Size, std::move(pixels)).SaveToPng();
    }
  }
  if (scaled) g_object_unref(scaled);
  return result;
}

// The icon of Info at Size as PNG; empty when it cannot be loaded. Takes Info over.
THtBytes LoadIconInfo(GtkIconInfo* Info, Integer Size) {
  if (!Info) return THtBytes();
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gtk_icon_info_load_icon(Info, &error);
  g_object_unref(Info);
  if (!pixbuf) {
    g_clear_error(&error);
    return THtBytes();
  }
  THtBytes png = PixbufToPng(pixbuf, Size);
  g_object_unref(pixbuf);
  return png;
}

THtBytes LookupIcon(const char* Name, Integer Size) {
  return LoadIconInfo(gtk_icon_theme_lookup_icon(Theme(), Name, Size, GTK_ICON_LOOKUP_FORCE_SIZE), Size);
}

// Names from documents go to GLib as UTF-8 without NULs and of bounded length.
bool NameToUtf8(const String& Name, std::string& Out) {
  if (Name.empty() || Name.size() > kMaxNameBytes / 4 || Name.find(u'\0') != String::npos) return false;
  Out = Utf16ToUtf8(Name);
  return !Out.empty();
}

}  // namespace

String GuessContentTypeFromName(const String& FileName) {
  std::string name;
  if (!NameToUtf8(FileName, name)) return String();
  gboolean uncertain = FALSE;
  // Without data GLib goes by the name's patterns only: the file is never opened.
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
  String result = type ? Utf8ToUtf16(type) : String();
  g_free(type);
  return result;
}

THtBytes FileTypeIconPng(const String& FileName, Integer Size) {
  if (!SizeInRange(Size)) return THtBytes();
  std::string name;
  if (!NameToUtf8(FileName, name)) return THtBytes();
  FollowDesktopTheme();
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
  GIcon* icon = type ? g_content_type_get_icon(type) : nullptr;
  g_free(type);
  if (!icon) return THtBytes();
  THtBytes png;
  {
    std::lock_guard<std::mutex> guard(ThemeLock());
    png = LoadIconInfo(gtk_icon_theme_lookup_by_gicon(Theme(), icon, Size, GTK_ICON_LOOKUP_FORCE_SIZE), Size);
  }
  g_object_unref(icon);
  return png;
}

THtBytes ThemeIconPng(const String& IconName, Integer Size) {
  if (!SizeInRange(Size)) return THtBytes();
  FollowDesktopTheme();
  THtBytes png;
  std::string name;
  {
    std::lock_guard<std::mutex> guard(ThemeLock());
    if (NameToUtf8(IconName, name)) png = LookupIcon(name.c_str(), Size);
    if (png.empty()) png = LookupIcon("image-missing", Size);
  }
  if (png.empty()) png = TPicture::Filled(Size, Size, kFallbackGrey).SaveToPng();
  return png;
}

}  // namespace ht
