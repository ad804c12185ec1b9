#include "platform/ui/timers.h"

#include <glib.h>

#include "platform/ui/ui_internal.h"

namespace ht {

HT_DEFINE_CLASS(TTimer)

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
  if (FSourceId) g_source_remove(FSourceId);
}

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  FOnTimer = std::move(Value);
  UpdateTimer();
}

// A change restarts the period, as setting a timer again does.
void TTimer::UpdateTimer() {
  if (FSourceId) {
    g_source_remove(FSourceId);
    FSourceId = 0;
  }
  if (FEnabled && FInterval > 0 && FOnTimer) FSourceId = g_timeout_add(FInterval, &TTimer::Tick, this);
}

int TTimer::Tick(void* Self) {
  auto* timer = static_cast<TTimer*>(Self);
  ui_internal::GuardCallback([timer] { timer->Timer(); });
  // Nothing of the timer is touched after its handler: the handler may have freed it or changed it, and either
  // removes this source (returning "continue" for a removed source is harmless).
  return G_SOURCE_CONTINUE;
}

void TTimer::Timer() {
  if (FOnTimer) FOnTimer(this);
}

}  // namespace ht
