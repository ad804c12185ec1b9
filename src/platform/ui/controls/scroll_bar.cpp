/*
 * Makes scroll bars through a replaceable factory and implements the windowless bar used when the
 * factory is empty or returns null. The lock guards the shared factory. The headless bar passes
 * each new position through Clamp; only UserScroll raises OnChange.
 */
#include "platform/ui/controls/scroll_bar.h"

#include <algorithm>
#include <mutex>

namespace ht {

namespace {
std::mutex& FactoryLock() {
  static std::mutex lock;
  return lock;
}
THtScrollBarFactory& Factory() {
  static THtScrollBarFactory factory;
  return factory;
}
}  // namespace

void SetScrollBarFactory(THtScrollBarFactory AFactory) {
  std::lock_guard<std::mutex> guard(FactoryLock());
  Factory() = std::move(AFactory);
}

std::unique_ptr<IHtScrollBar> CreateScrollBar(TObject* Host, TScrollBarKind Kind) {
  THtScrollBarFactory factory;
  {
    // Copied under the lock but called outside it, so a factory may itself call
    // SetScrollBarFactory without deadlock.
    std::lock_guard<std::mutex> guard(FactoryLock());
    factory = Factory();
  }
  if (factory)
    if (std::unique_ptr<IHtScrollBar> bar = factory(Host, Kind)) return bar;
  return std::make_unique<THtHeadlessScrollBar>(Kind);
}

// Range 0 .. 100 with page 30 stops at 70; a page larger than the range pins the position to FMin.
Integer THtHeadlessScrollBar::Clamp(Integer Value) const {
  const Integer high = std::max(FMin, FMax - FPageSize);
  return std::clamp(Value, FMin, high);
}

void THtHeadlessScrollBar::SetParams(Integer AMin, Integer AMax, Integer APageSize) {
  FMin = AMin;
  FMax = std::max(AMin, AMax);
  FPageSize = std::max(0, APageSize);
  FPosition = Clamp(FPosition);
}

void THtHeadlessScrollBar::SetPositionSilently(Integer Value) { FPosition = Clamp(Value); }

void THtHeadlessScrollBar::UserScroll(Integer Value) {
  FPosition = Clamp(Value);
  if (OnChange) OnChange(this);
}

}  // namespace ht
