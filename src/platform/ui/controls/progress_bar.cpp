/*
 * Shows an integer position as the filled part of a GtkProgressBar. Each setter first restores
 * FMin <= FPosition <= FMax, then calls ShowPosition, which hands the result of Fraction to the
 * widget. Resize passes the control's size on to the bar.
 */
#include "platform/ui/controls/progress_bar.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <mutex>

namespace ht {

HT_DEFINE_CLASS(TProgressBar)

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  GtkWidget* bar = gtk_progress_bar_new();
  FBar = bar;
  // The bar fills the control; a theme minimum above the control's size is clipped by the control's window.
  g_signal_connect_after(
      NativeWidget(), "size-allocate",
      G_CALLBACK(+[](GtkWidget* widget, GdkRectangle* allocation, gpointer) { gtk_widget_set_clip(widget, allocation); }),
      nullptr);
  gtk_fixed_put(GTK_FIXED(NativeWidget()), bar, 0, 0);
  gtk_widget_show(bar);
  gtk_widget_set_can_focus(GTK_WIDGET(NativeWidget()), FALSE);
  SetBounds(0, 0, 150, 17);
  ShowPosition();
}

TProgressBar::~TProgressBar() = default;

void TProgressBar::SetPosition(Integer Value) {
  // std::clamp needs a low bound that is not above the high one; SetMin and SetMax keep that true.
  FPosition = std::clamp(Value, FMin, FMax);
  ShowPosition();
}

// From 0 .. 100, a Min of 150 lifts FMax to 150 and the position with it; Fraction is then 0.
void TProgressBar::SetMin(Integer Value) {
  FMin = Value;
  if (FMax < FMin) FMax = FMin;
  FPosition = std::clamp(FPosition, FMin, FMax);
  ShowPosition();
}

void TProgressBar::SetMax(Integer Value) {
  FMax = Value;
  if (FMin > FMax) FMin = FMax;
  FPosition = std::clamp(FPosition, FMin, FMax);
  ShowPosition();
}

double TProgressBar::Fraction() const {
  if (FMax <= FMin) return 0;
  // Converted before subtracting, so a wide range cannot overflow Integer. Position 100 in 50 ..
  // 250 gives 50 / 200 = 0.25.
  return (static_cast<double>(FPosition) - FMin) / (static_cast<double>(FMax) - FMin);
}

void TProgressBar::ShowPosition() {
  if (FBar) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(FBar), Fraction());
}

void TProgressBar::Resize() {
  // GtkFixed sizes a child by its request. The floor of 1 also keeps out -1, which would ask for
  // the natural size.
  if (FBar) gtk_widget_set_size_request(GTK_WIDGET(FBar), std::max(Width(), 1), std::max(Height(), 1));
  TWinControl::Resize();
}

void RegisterProgressBarClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    PublishControlProperties();
    PublishClass<TProgressBar>()
        .Property(u"Position", &TProgressBar::Position, &TProgressBar::SetPosition)
        .Property(u"Min", &TProgressBar::Min, &TProgressBar::SetMin)
        .Property(u"Max", &TProgressBar::Max, &TProgressBar::SetMax)
        .Property(u"Align", &TProgressBar::Align, &TProgressBar::SetAlign);
  });
  // Runs on each call, unlike the publishing above.
  RegisterControlClass(
      u"TProgressBar", TProgressBar::ClassRef(), [](TComponent* AOwner) { return new TProgressBar(AOwner); },
      {u"Align", u"Height", u"Max", u"Min", u"Position", u"Visible", u"Width"});
}

}  // namespace ht
