// The process's animation thread as the document layer runs it: every tick advances the registered documents on the
// thread ("HTAnimation"), and a tick after which one has something to show queues one pass to the main thread that
// restyles, lays out and repaints it, when the main thread made it.
//
// Locks: the tick holds the thread's document-list lock while it advances a document and only tries the document's
// animation lock (a tick that finds it taken gives its time to the next one), so the tick never waits for the main
// thread. Registration goes through the main thread's queue, so nothing registers while it holds a document's
// animation lock either.
#pragma once

#include "css/css_animation_thread.h"

namespace ht {

class THtDocument;

class TAnimationThread : public TBaseAnimationThread {
  HT_DECLARE_CLASS(TAnimationThread, TBaseAnimationThread)

 public:
  TAnimationThread() = default;

  // On the animation thread, for every registered document at every tick (Time: the milliseconds since the last
  // tick, at least 1). A hidden document stays registered and is not advanced. Modified is set when the document
  // has something to repaint or restyle. False drops the document: it has no animation and no animated image left
  // (its SubscribedtoAnimation is cleared then).
  Boolean AnimateDocument(THtDocument* Doc, Integer Time, Boolean& Modified);
  // On the main thread, after a tick that reported Modified: the style pass when Changed, the layout when
  // NeedRecalc, then the repaint; nothing unless NeedRepaint.
  void UpdateDocument(THtDocument* Doc);

 protected:
  Boolean AnimateDoc(TObject* Doc, Integer ElapsedMs, Boolean& NeedUpdate) override;
  void UpdateDoc(TObject* Doc) override;
  // The documents made on the calling thread (a picture the loader renders is the loader's).
  Boolean UpdatedHere(TObject* Doc) override;
};

// The process's animation thread, made (and started) on first use; nil while the layer shuts it down.
TAnimationThread* AnimationThread();
// The animation thread when it exists; never makes it.
TAnimationThread* ExistingAnimationThread();
// Stops the animation thread, waits for it and frees it (the document layer's shut-down). A later AnimationThread()
// makes a new one.
void StopAnimationThread();
// While one exists, AnimationThread() makes no thread: the layer holds one across the stops of both its threads,
// whose waits drain the main-thread queue (where a document's queued animation registration would make one again).
class TAnimationThreadHold {
 public:
  TAnimationThreadHold();
  ~TAnimationThreadHold();
  TAnimationThreadHold(const TAnimationThreadHold&) = delete;
  TAnimationThreadHold& operator=(const TAnimationThreadHold&) = delete;
};

}  // namespace ht
