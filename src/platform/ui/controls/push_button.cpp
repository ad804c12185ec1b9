/*
 * Wraps a GtkButton that shows either a caption or a picture. GTK's "clicked" signal goes through
 * ButtonClicked to the virtual Click, which raises OnClick, so user presses and calls from code
 * take the same path. FCaption keeps the text while a picture is shown, so that an empty picture
 * can bring it back.
 */
#include "platform/ui/controls/push_button.h"

#include <gtk/gtk.h>

#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_control_internal.h"
#include "platform/ui/image_list.h"

namespace ht {

using namespace form_parts;

HT_DEFINE_CLASS(TPushButton)

namespace {

void ButtonClicked(GtkButton*, gpointer p) {
  auto* c = static_cast<TPushButton*>(p);
  ui_internal::GuardCallback([c] { c->Click(); });
}

}  // namespace

TPushButton::TPushButton(TComponent* AOwner) : TWinControl(AOwner) {
  GtkWidget* button = gtk_button_new_with_label("");
  FButton = button;
  // The provider has to exist before FontChanged below loads the style into it.
  FCss = NewProvider();
  AddProvider(button, GTK_CSS_PROVIDER(FCss));
  PutPart(*this, button);
  g_signal_connect(button, "clicked", G_CALLBACK(ButtonClicked), this);
  TabStop = true;
  FontChanged();
  SetBounds(0, 0, 75, 25);
}

TPushButton::~TPushButton() {
  // The handler holds a bare pointer to this object, so it is disconnected before the object goes
  // away.
  g_signal_handlers_disconnect_by_data(W(FButton), this);
  FreeProvider(FCss);
}

void TPushButton::SetCaption(const String& Value) {
  FCaption = Value;
  gtk_button_set_label(GTK_BUTTON(FButton), Utf16ToUtf8(Value).c_str());
}

void TPushButton::SetPicture(const TPicture& Picture) {
  if (Picture.Empty()) {
    gtk_button_set_image(GTK_BUTTON(FButton), nullptr);
    gtk_button_set_label(GTK_BUTTON(FButton), Utf16ToUtf8(FCaption).c_str());
    return;
  }
  // Straight-alpha 0xAARRGGBB pixels into the byte order of a pixbuf (R, G, B, A).
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, Picture.Width(), Picture.Height());
  // Rows may be padded, so the offset of a row is y * stride, not y * width * 4.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* bytes = gdk_pixbuf_get_pixels(pixbuf);
  for (Integer y = 0; y < Picture.Height(); ++y)
    for (Integer x = 0; x < Picture.Width(); ++x) {
      // 0x80FF4000 is written as FF, 40, 00, 80: the alpha byte moves from first to last.
      const uint32_t v = Picture.Pixel(x, y);
      guchar* p = bytes + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
      p[0] = static_cast<guchar>(v >> 16);
      p[1] = static_cast<guchar>(v >> 8);
      p[2] = static_cast<guchar>(v);
      p[3] = static_cast<guchar>(v >> 24);
    }
  GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
  // The image widget holds its own reference to the pixbuf.
  g_object_unref(pixbuf);
  gtk_button_set_label(GTK_BUTTON(FButton), nullptr);
  gtk_button_set_image(GTK_BUTTON(FButton), image);
  // Without this, GTK's settings may hide images in buttons.
  gtk_button_set_always_show_image(GTK_BUTTON(FButton), TRUE);
  gtk_button_set_relief(GTK_BUTTON(FButton), GTK_RELIEF_NONE);
}

void TPushButton::Click() {
  if (OnClick) OnClick(this);
}

void TPushButton::SetFocus() { gtk_widget_grab_focus(W(FButton)); }
bool TPushButton::Focused() const { return gtk_widget_has_focus(W(FButton)); }

void TPushButton::Resize() {
  SizePart(*this, FButton);
  TWinControl::Resize();
}

void TPushButton::FontChanged() {
  // Small buttons keep their caption: the theme's padding gives way first.
  LoadCss(FCss, "* {" + CssFont(Font()) + " padding: 0 4px; min-height: 0; min-width: 0;}");
  TWinControl::FontChanged();
}

}  // namespace ht
