// The progress bar: a native bar (GtkProgressBar) that shows Position between Min and Max. The chat registers it as
// a control class so that a conversation's "control" elements of type "tprogressbar" show download progress.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/controls/control_classes.h"

namespace ht {

class TProgressBar : public TWinControl {
  HT_DECLARE_CLASS(TProgressBar, TWinControl)
 public:
  explicit TProgressBar(TComponent* AOwner = nullptr);
  ~TProgressBar() override;

  Integer Position() const noexcept { return FPosition; }
  Integer Min() const noexcept { return FMin; }
  Integer Max() const noexcept { return FMax; }
  // Position is kept within Min..Max; a Min above Max (or a Max below Min) moves the other bound along.
  void SetPosition(Integer Value);
  void SetMin(Integer Value);
  void SetMax(Integer Value);
  TAlign Align() const noexcept { return FAlign; }
  void SetAlign(TAlign Value) { FAlign = Value; }
  // The part of the bar the native widget shows filled, 0 .. 1.
  double Fraction() const;

 protected:
  void Resize() override;

 private:
  void ShowPosition();
  void* FBar = nullptr;  // GtkProgressBar*
  Integer FPosition = 0, FMin = 0, FMax = 100;
  TAlign FAlign = alNone;
};

// Publishes TProgressBar's properties and registers it under "TProgressBar", markup being allowed to set Align,
// Height, Max, Min, Position, Visible and Width. What the chat module calls at start-up (and htcli with --gtk).
void RegisterProgressBarClass();

}  // namespace ht
