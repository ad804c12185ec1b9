#include "document/animation_thread.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/object_list.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "css/css_animation.h"
#include "css/css_transition.h"
#include "document/document.h"

namespace ht {

HT_DEFINE_CLASS(TAnimationThread)

namespace {

std::mutex& ThreadLock() {
  static std::mutex* lock = new std::mutex();  // reached by documents freed at any time until the process ends
  return *lock;
}

// Guarded by ThreadLock for changes; read without it by the documents' hooks.
constinit std::atomic<TAnimationThread*> gThread{nullptr};
// Above zero while the layer stops its threads: the main-thread calls their waits drain must not make a new one.
constinit std::atomic<int> gStopping{0};

// Tries the lock without waiting; the guard leaves it when taken.
struct TTryGuard {
  explicit TTryGuard(TCriticalSection& Cs) : C(Cs), Taken(Cs.TryEnter()) {}
  ~TTryGuard() {
    if (Taken) C.Leave();
  }
  TTryGuard(const TTryGuard&) = delete;
  TTryGuard& operator=(const TTryGuard&) = delete;
  TCriticalSection& C;
  bool Taken;
};

}  // namespace

TAnimationThread* AnimationThread() {
  if (TAnimationThread* t = gThread.load(std::memory_order_acquire)) return t;
  if (gStopping.load(std::memory_order_acquire) > 0) return nullptr;
  std::lock_guard<std::mutex> guard(ThreadLock());
  if (TAnimationThread* t = gThread.load(std::memory_order_acquire)) return t;
  if (gStopping.load(std::memory_order_acquire) > 0) return nullptr;
  TThreadPtr<TAnimationThread> made = ConstructThread<TAnimationThread>();
  gThread.store(made.release(), std::memory_order_release);
  return gThread.load(std::memory_order_acquire);
}

TAnimationThread* ExistingAnimationThread() { return gThread.load(std::memory_order_acquire); }

TAnimationThreadHold::TAnimationThreadHold() {
  std::lock_guard<std::mutex> guard(ThreadLock());
  gStopping.fetch_add(1, std::memory_order_acq_rel);
}

TAnimationThreadHold::~TAnimationThreadHold() { gStopping.fetch_sub(1, std::memory_order_acq_rel); }

void StopAnimationThread() {
  TAnimationThreadHold hold;
  TThreadPtr<TAnimationThread> thread;
  {
    std::lock_guard<std::mutex> guard(ThreadLock());
    thread.reset(gThread.exchange(nullptr, std::memory_order_acq_rel));
  }
  try {
    thread.reset();  // terminates, waits, drops a pass still queued, frees
  } catch (...) {
    // Shut-down always completes.
  }
}

// ---- The thread's hooks -----------------------------------------------------------------------------------------

Boolean TAnimationThread::AnimateDoc(TObject* Doc, Integer ElapsedMs, Boolean& NeedUpdate) {
  return AnimateDocument(static_cast<THtDocument*>(Doc), ElapsedMs, NeedUpdate);
}

void TAnimationThread::UpdateDoc(TObject* Doc) { UpdateDocument(static_cast<THtDocument*>(Doc)); }

Boolean TAnimationThread::UpdatedHere(TObject* Doc) {
  return static_cast<THtDocument*>(Doc)->OwnerThread == std::this_thread::get_id();
}

Boolean TAnimationThread::AnimateDocument(THtDocument* Doc, Integer Time, Boolean& Modified) {
  // 1. A hidden document waits, registered.
  if (!Doc->Visible) return true;
  // 2. Advance the document's animations by the time.
  Doc->Animate(Time);
  // 3. A document that changed needs a paint.
  if (Doc->NeedRepaint || Doc->Changed) {
    Modified = true;
    return true;
  }
  // 4. Nothing left to move: the document leaves the list until it subscribes again. Decided under the animation
  // lock, where subscribing decides too, so an animation added meanwhile is never left without a thread.
  TTryGuard guard(Doc->AnimationLock());
  if (!guard.Taken) return true;
  if (Doc->AnimationCount() == 0 && !Doc->HasAnimatedImages) {
    Doc->SubscribedtoAnimation = false;
    return false;
  }
  return true;
}

void TAnimationThread::UpdateDocument(THtDocument* Doc) {
  // This program never runs as a library: the pass always runs here, on the main thread.
  if (!Doc->NeedRepaint) return;
  if (Doc->Changed && Doc->Styles) (void)Doc->CalcStyle(Doc->Styles.get());
  if (Doc->NeedRecalc) Doc->Recalc();
  // What a cached scene shows is out of date either way.
  Doc->ResetCache();
  Doc->Repaint();
}

// ---- The document's side ------------------------------------------------------------------------------------------

void THtDocument::SubscribetoAnimation() {
  {
    TCriticalSectionGuard guard(*FAnimationLock);
    if (Flags.Contains(efHasAnimatedImages)) HasAnimatedImages = true;
    if (SubscribedtoAnimation) return;
    SubscribedtoAnimation = true;
  }
  // Registration waits for the thread's document lock, which a tick holds while it tries this document's animation
  // lock: it runs from the main thread's queue, where no document lock is held. The document's destructor drops it
  // when it has not run.
  QueueToMainThread(
      [this] {
        if (!SubscribedtoAnimation) return;
        if (TAnimationThread* thread = AnimationThread()) thread->RegisterDoc(this);
      },
      this);
}

void THtDocument::UnsubscribeFromAnimation() {
  RemoveQueuedEvents(this);
  // A document the thread dropped (or never had) is not in its list: only the thread clears the flag, right before
  // it drops the document.
  if (!SubscribedtoAnimation) return;
  if (TAnimationThread* thread = ExistingAnimationThread()) thread->UnregisterDoc(this);
  SubscribedtoAnimation = false;
}

void THtDocument::ApplyAnimatedStyles() {
  std::vector<TElement*> stale;
  {
    TCriticalSectionGuard guard(*FAnimationLock);
    stale.swap(FAnimatedStyleElements);
  }
  for (TElement* e : stale) e->SetStyleCalculated(false);
}

void THtDocument::DoAnimationEnd(TAbstractAnimation* A) {
  if (OnAnimationEnd) OnAnimationEnd(this, A);
  if (auto* e = static_cast<TElement*>(A->Element)) {
    // Queued as the element's RunEvent does, without the pointer state (the main thread's) as the target.
    TCriticalSectionGuard guard(FEventLock);
    FElementEvents.push_back(THtElementEvent{e, nullptr, u"transitionend", TShiftState()});
  }
  // The transition no longer has a value writing its cells; the style pass finds its animator gone from the list.
  if (A->Transition) A->Transition->Running = false;
}

void THtDocument::Animate(Integer Step) {
  // 1. Paged output does not animate.
  if (Paged) return;
  // A tick that found a lock taken passes its time on.
  Step += FAnimationBacklog.exchange(0, std::memory_order_acq_rel);
  Boolean changed = false;
  Boolean relayout = false;
  // 2. The animated images of the cache.
  if (HasAnimatedImages) {
    TTryGuard guard(*FAnimationLock);
    if (!guard.Taken) {
      FAnimationBacklog.fetch_add(Step, std::memory_order_acq_rel);
      return;
    }
    if (FImages)
      for (Integer i = 0; i < FImages->Count(); ++i) {
        auto* image = static_cast<THtImage*>(FImages->Objects(i));
        // An image the loader is filling is the loader's.
        if (!image || !image->Animated || image->LoadState == 1) continue;
        if (image->AdvanceFrame(Step)) {
          image->SelectFrame();
          changed = true;
        }
      }
  }
  // 3. The animations, in a second lock period.
  {
    TTryGuard guard(*FAnimationLock);
    if (!guard.Taken) {
      FAnimationBacklog.fetch_add(Step, std::memory_order_acq_rel);
      return;
    }
    if (FAnimations) {
      Integer i = 0;
      while (i < FAnimations->Count()) {
        auto* a = static_cast<TAbstractAnimation*>(FAnimations->Get(i));
        if (a->NextStep(Step)) {
          if (a->ChangeStyle)
            if (auto* e = static_cast<TElement*>(a->Element)) {
              if (std::find(FAnimatedStyleElements.begin(), FAnimatedStyleElements.end(), e) ==
                  FAnimatedStyleElements.end())
                FAnimatedStyleElements.push_back(e);
              Changed = true;
            }
          relayout = relayout || a->NeedRecalc;
          changed = true;
          ++i;
        } else if (a->Active()) {
          ++i;
        } else {
          // What the animation gave the element's style goes with it: the element takes its style pass again
          // (only what changes is styled; nothing else would).
          if (a->ChangeStyle)
            if (auto* e = static_cast<TElement*>(a->Element)) {
              if (std::find(FAnimatedStyleElements.begin(), FAnimatedStyleElements.end(), e) ==
                  FAnimatedStyleElements.end())
                FAnimatedStyleElements.push_back(e);
              Changed = true;
            }
          DoAnimationEnd(a);
          relayout = relayout || a->NeedRecalc;
          FAnimations->Delete(i);
          changed = true;
        }
      }
    }
  }
  // 4. One animation's relayout is never undone by another's end. The cached scene is dropped by the main-thread
  // pass (the surface is the main thread's).
  if (changed) {
    if (relayout) NeedRecalc = true;
    NeedRepaint = true;
  }
}

}  // namespace ht
