#include "css/css_animation_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(TBaseAnimationThread)

namespace {

// The animation clock: a monotonic counter in its own ticks.
Int64 ClockCounter() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

constexpr Int64 ClockTicksPerMs() {
  using P = std::chrono::steady_clock::period;
  return P::den / (P::num * 1000) > 0 ? P::den / (P::num * 1000) : 1;
}

void ReportTickError(const Exception& E) {
  const std::string text = "HtAnimationThread: " + Utf16ToUtf8(E.Message()) + "\n";
  std::fputs(text.c_str(), stderr);
}

}  // namespace

TBaseAnimationThread::TBaseAnimationThread() : TThread(false) { SetName(u"HTAnimation"); }

TBaseAnimationThread::~TBaseAnimationThread() {
  // Before the lists go: a queued pass is dropped, and one running on another thread is waited for.
  RemoveQueuedEvents(static_cast<const TThread*>(this));
}

// ---------------------------------------------------------------------------------------------------------------
// Registration

void TBaseAnimationThread::RegisterDoc(TObject* Doc) {
  if (!Doc) return;
  TCriticalSectionGuard lock(FDocsLock);
  std::erase(Unr, Doc);
  if (std::find(Docs.begin(), Docs.end(), Doc) == Docs.end()) Docs.push_back(Doc);
}

void TBaseAnimationThread::UnregisterDoc(TObject* Doc) {
  if (!Doc) return;
  TCriticalSectionGuard lock(FDocsLock);
  Unr.push_back(Doc);
}

void TBaseAnimationThread::Subscribe(const THtAnimationProc& Proc) {
  auto cell = std::make_unique<THtAnimationProc>(Proc);
  TCriticalSectionGuard lock(FProcsLock);
  Procs.push_back(std::move(cell));
}

void TBaseAnimationThread::Unsubscribe(const THtAnimationProc& Proc) {
  auto cell = std::make_unique<THtAnimationProc>(Proc);
  TCriticalSectionGuard lock(FProcsLock);
  Unp.push_back(std::move(cell));
}

Boolean TBaseAnimationThread::UpdatedHere(TObject*) { return true; }

Integer TBaseAnimationThread::DocCount() {
  TCriticalSectionGuard lock(FDocsLock);
  return static_cast<Integer>(Docs.size());
}

Boolean TBaseAnimationThread::HasDoc(TObject* Doc) {
  TCriticalSectionGuard lock(FDocsLock);
  return std::find(Docs.begin(), Docs.end(), Doc) != Docs.end();
}

Integer TBaseAnimationThread::ProcCount() {
  TCriticalSectionGuard lock(FProcsLock);
  return static_cast<Integer>(Procs.size());
}

// ---------------------------------------------------------------------------------------------------------------
// The thread

void TBaseAnimationThread::Execute() {
  QPFrequency = ClockTicksPerMs();
  Int64 last = ClockCounter();
  while (!Terminated()) {
    const Int64 now = ClockCounter();
    try {
      if (!Disabled.load(std::memory_order_acquire)) {
        Tick(now, last);
        last = now;
      }
    } catch (const Exception& E) {
      // The tick is abandoned (its clock not advanced) and the next one tries again; the sleep below still
      // happens, so a hook that always raises cannot make the thread spin.
      ReportTickError(E);
    }
    Sleep(static_cast<Cardinal>(std::max<Integer>(Step, 1)));
  }
}

void TBaseAnimationThread::Tick(Int64 Now, Int64 Last) {
  const Int64 freq = std::max<Int64>(QPFrequency.load(std::memory_order_relaxed), 1);
  const Int64 elapsed = (Now > Last ? Now - Last : Last - Now) / freq;
  const Integer elapsedMs = static_cast<Integer>(std::clamp<Int64>(elapsed, 1, 0x7FFFFFFF));
  Boolean needUpdate = false;
  // One lock after the other, never both.
  AnimateDocs(elapsedMs, needUpdate);
  CallProcs(std::max(elapsedMs, Step));
  if (!needUpdate) return;
  // One pass waiting in the main thread's queue is enough: it applies whatever the ticks before it wrote. The flag
  // is cleared when the pass starts, so a tick during the pass queues the next one.
  if (FUpdateQueued.exchange(true, std::memory_order_acq_rel)) return;
  // A pass the queue drops without running it (the queue shut down, the owner removed its calls) must not leave
  // the flag set, or no tick would ever queue a pass again. The last copy of the call clears it then.
  auto ran = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<void> dropped(nullptr, [this, ran](void*) {
    if (!ran->load(std::memory_order_acquire)) FUpdateQueued.store(false, std::memory_order_release);
  });
  Queue([this, ran, dropped] {
    ran->store(true, std::memory_order_release);
    UpdateDocs();
  });
}

void TBaseAnimationThread::AnimateDocs(Integer ElapsedMs, Boolean& NeedUpdate) {
  TCriticalSectionGuard lock(FDocsLock);
  size_t i = 0;
  // A hook may unregister documents (its own or others, perhaps to free them): they go at once, so that none is
  // animated after UnregisterDoc returned, on this thread as on any other.
  auto removePending = [&] {
    for (TObject* doc : Unr) {
      const auto it = std::find(Docs.begin(), Docs.end(), doc);
      if (it == Docs.end()) continue;
      if (static_cast<size_t>(it - Docs.begin()) < i) --i;
      Docs.erase(it);
    }
    Unr.clear();
  };
  removePending();
  // By index: a hook may register documents (appended, animated in this tick too).
  while (i < Docs.size()) {
    if (AnimateDoc(Docs[i], ElapsedMs, NeedUpdate))
      ++i;
    else
      Docs.erase(Docs.begin() + static_cast<std::ptrdiff_t>(i));
    if (!Unr.empty()) removePending();
  }
}

void TBaseAnimationThread::CallProcs(Integer ElapsedMs) {
  TCriticalSectionGuard lock(FProcsLock);
  size_t i = 0;
  // As with documents: a procedure's unsubscriptions (of itself or of others) take effect at once.
  auto removePending = [&] {
    for (std::unique_ptr<THtAnimationProc>& pending : Unp) {
      const auto it = std::find_if(Procs.begin(), Procs.end(),
                                   [&](const std::unique_ptr<THtAnimationProc>& p) { return p->SameAs(*pending); });
      if (it == Procs.end()) continue;
      if (static_cast<size_t>(it - Procs.begin()) < i) --i;
      Procs.erase(it);
    }
    Unp.clear();
  };
  removePending();
  // By index: a procedure may subscribe others (appended, called in this tick too).
  while (i < Procs.size()) {
    try {
      // The cell stays where it is while the call may subscribe others (only the array of cells moves).
      const THtAnimationProc* cell = Procs[i].get();
      if (cell->Proc) cell->Proc(ElapsedMs);
      ++i;
    } catch (...) {
      // A procedure that raises is dropped; the others still run in this tick.
      Procs.erase(Procs.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!Unp.empty()) removePending();
  }
}

void TBaseAnimationThread::UpdateDocs() {
  FUpdateQueued.store(false, std::memory_order_release);
  // The documents of this thread present when the walk starts. The list's lock is not held while a document is
  // updated: an update takes the document's own locks, and a thread that holds one of those may be waiting for the
  // list (freeing a nested picture unregisters it).
  std::vector<TObject*> docs;
  {
    TCriticalSectionGuard lock(FDocsLock);
    for (TObject* doc : Docs)
      if (std::find(Unr.begin(), Unr.end(), doc) == Unr.end() && UpdatedHere(doc)) docs.push_back(doc);
  }
  for (TObject* doc : docs) {
    if (Terminated()) return;
    // Only this thread frees its documents: one still registered now is alive until the update returns (an
    // earlier update may have freed it, which unregistered it).
    {
      TCriticalSectionGuard lock(FDocsLock);
      if (std::find(Unr.begin(), Unr.end(), doc) != Unr.end() ||
          std::find(Docs.begin(), Docs.end(), doc) == Docs.end())
        continue;
    }
    try {
      UpdateDoc(doc);
    } catch (...) {
      // One document's failure does not keep the others from being updated.
    }
  }
}

}  // namespace ht
