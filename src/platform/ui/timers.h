// TTimer: raises OnTimer every Interval milliseconds on the main loop while it is enabled and has a handler.
// Needs no display. Main thread only.
#pragma once

#include "platform/rtl/component.h"

namespace ht {

class TTimer : public TComponent {
  HT_DECLARE_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* AOwner = nullptr);
  ~TTimer() override;

  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value);
  // Milliseconds between two events (default 1000); 0 stops the timer as a disabled one.
  Cardinal Interval() const noexcept { return FInterval; }
  void SetInterval(Cardinal Value);
  const TNotifyEvent& OnTimer() const noexcept { return FOnTimer; }
  void SetOnTimer(TNotifyEvent Value);

 protected:
  // Raises OnTimer.
  virtual void Timer();

 private:
  void UpdateTimer();
  static int Tick(void* Self);

  bool FEnabled = true;
  Cardinal FInterval = 1000;
  TNotifyEvent FOnTimer;
  Cardinal FSourceId = 0;
};

}  // namespace ht
