/*
 * Keeps one load's counters, answers and frame pages under a single lock, so both threads see
 * consistent totals. TakeRequest admits a fetch and Remember stores its outcome, while Charge
 * counts bytes separately. The pixel limit bypasses that lock, and the cancel flag is kept per
 * thread.
 */
#include "document/load_budget.h"

namespace ht {

std::optional<THtBytes> THtLoadBudget::TakeRequest(const String& Url) {
  std::lock_guard<std::mutex> guard(FLock);
  // Looked up before the limits, so a known address is still answered once count or time has run
  // out.
  if (const auto it = FAnswers.find(Url); it != FAnswers.end()) return it->second;
  if (FRequests >= MaxRequests) return THtBytes();
  if (FStarted && TClock::now() - FStart >= std::chrono::milliseconds(TimeMs)) return THtBytes();
  if (!FStarted) {
    FStarted = true;
    FStart = TClock::now();
  }
  ++FRequests;
  // Entered under the same lock as the lookup, so two threads are never both told to fetch one
  // address.
  FAnswers.emplace(Url, THtBytes());
  return std::nullopt;
}

void THtLoadBudget::Remember(const String& Url, const THtBytes& Answer) {
  std::lock_guard<std::mutex> guard(FLock);
  FAnswers[Url] = Answer;
}

Integer THtLoadBudget::TimeLeftMs() const {
  std::lock_guard<std::mutex> guard(FLock);
  if (!FStarted) return TimeMs;
  // Rounds down: 19999.6 ms used of 20000 counts as 19999 and leaves 1.
  const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - FStart).count();
  if (used >= TimeMs) return 0;
  return static_cast<Integer>(TimeMs - used);
}

Boolean THtLoadBudget::Charge(Int64 Bytes) {
  std::lock_guard<std::mutex> guard(FLock);
  // Subtracting avoids the overflow FBytes + Bytes could cause; with 100 left, 100 passes and 101
  // is refused.
  if (Bytes < 0 || Bytes > MaxBytes - FBytes) return false;
  FBytes += Bytes;
  return true;
}

Boolean THtLoadBudget::BytesLeft() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FBytes < MaxBytes;
}

Int64 THtLoadBudget::BytesRemaining() const {
  std::lock_guard<std::mutex> guard(FLock);
  return MaxBytes - FBytes;
}

Integer THtLoadBudget::Requests() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FRequests;
}

std::shared_ptr<const String> THtLoadBudget::FramePage(const String& Address) const {
  std::lock_guard<std::mutex> guard(FLock);
  const auto it = FFramePages.find(Address);
  return it == FFramePages.end() ? nullptr : it->second;
}

void THtLoadBudget::KeepFramePage(const String& Address, std::shared_ptr<const String> Text) {
  std::lock_guard<std::mutex> guard(FLock);
  FFramePages[Address] = std::move(Text);
}

void THtLoadBudget::SetPixelLimit(Int64 Limit) {
  FPixelLimit = Limit;
  ResetPixels();
}

void THtLoadBudget::ResetPixels() { FPixels->Reset(FPixelLimit); }

namespace {
thread_local const std::atomic<bool>* tLoadCancel = nullptr;
}

const std::atomic<bool>* CurrentLoadCancel() { return tLoadCancel; }

THtLoadCancelScope::THtLoadCancelScope(const std::atomic<bool>* Flag) : FPrevious(tLoadCancel) { tLoadCancel = Flag; }

// Restoring the previous flag lets scopes nest, provided they end in reverse order on their own
// thread.
THtLoadCancelScope::~THtLoadCancelScope() { tLoadCancel = FPrevious; }

}  // namespace ht
