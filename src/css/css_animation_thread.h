// The animation thread: one background thread per process ("HTAnimation") that ticks every Step (10) ms. Each tick
// advances the registered documents on this thread (AnimateDoc) and calls the subscribed procedures; when a document
// has work for the user interface, one UpdateDocs pass is queued to the main thread, which calls UpdateDoc for each
// document. The document layer derives the one concrete thread and fills the two hooks.
//
// Locks: the document list's lock (which also guards the pending removals Unr) and the procedure list's lock (which
// guards Unp). A thread holds at most one of them: the tick takes the document lock, gives it up, then takes the
// procedure lock. AnimateDoc runs under the document lock and must never wait for the main thread, which may be
// waiting for that lock in RegisterDoc or UnregisterDoc. UpdateDoc runs on the main thread without it, and only for
// the documents of the thread that runs the pass (UpdatedHere): a document's own locks are never taken under the
// list's, since a thread holding one of them may be unregistering a document.
//
// Registration and removal may come from any thread; a removal takes effect at the next tick (at once when a hook
// of the running tick asks for it), and once UnregisterDoc has returned no hook is called for that document again
// (so it may be freed); the same holds for Unsubscribe and its procedure. The owner stops the
// thread before freeing it (TThreadPtr); an UpdateDocs pass still queued then is dropped.
#pragma once

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/threads.h"

namespace ht {

// A procedure called on every tick with the milliseconds since the previous tick. It is told apart from others, as
// a method reference is, by its code and its object: Unsubscribe removes the subscription with the same both.
struct THtAnimationProc {
  std::function<void(Integer)> Proc;
  std::array<unsigned char, 16> Code{};  // the identity of the method or function
  const void* Object = nullptr;

  Boolean SameAs(const THtAnimationProc& Other) const { return Code == Other.Code && Object == Other.Object; }

  // The method Method of Object.
  template <class T>
  static THtAnimationProc Of(T* Object, void (T::*Method)(Integer)) {
    THtAnimationProc p;
    p.Proc = [Object, Method](Integer Ms) { (Object->*Method)(Ms); };
    static_assert(sizeof(Method) <= sizeof(p.Code));
    std::memcpy(p.Code.data(), &Method, sizeof(Method));
    p.Object = Object;
    return p;
  }
  // A plain function.
  static THtAnimationProc Of(void (*Function)(Integer)) {
    THtAnimationProc p;
    p.Proc = Function;
    std::memcpy(p.Code.data(), &Function, sizeof(Function));
    return p;
  }
};

class TBaseAnimationThread : public TThread {
  HT_DECLARE_CLASS(TBaseAnimationThread, TThread)

 public:
  // Starts running once constructed (create it with ConstructThread<T>); Step is 10.
  TBaseAnimationThread();
  // Drops an UpdateDocs pass that is still queued (and waits for one that runs on another thread); the owner has
  // stopped the thread before.
  ~TBaseAnimationThread() override;

  // Adds Doc (once), cancelling a pending removal of it.
  void RegisterDoc(TObject* Doc);
  // Doc is removed at the next tick, or at once when a hook of the running tick calls this; from now on no hook
  // is called for it.
  void UnregisterDoc(TObject* Doc);
  // Adds a copy of Proc (a procedure subscribed twice is called twice).
  void Subscribe(const THtAnimationProc& Proc);
  // The first subscription with Proc's code and object is removed at the next tick, or at once when a procedure
  // of the running tick calls this; from now on that subscription is not called.
  void Unsubscribe(const THtAnimationProc& Proc);
  // Calls UpdateDoc for every registered document of the calling thread (UpdatedHere) that is not waiting for
  // removal, holding no lock of the lists meanwhile; stops when the thread is told to terminate. Runs on the main
  // thread.
  void UpdateDocs();

  // While set the thread only sleeps; its clock is not advanced, so the first tick afterwards reports the whole
  // time that passed.
  std::atomic<bool> Disabled{false};
  Integer Step = 10;  // the tick interval in ms
  // Clock ticks per millisecond, set when the thread starts.
  std::atomic<Int64> QPFrequency{0};

  // Registered documents and subscriptions now (for diagnostics and tests).
  Integer DocCount();
  Boolean HasDoc(TObject* Doc);
  Integer ProcCount();

 protected:
  void Execute() override;
  // Advances Doc's animations by ElapsedMs (at least 1) on this thread, under the document lock; sets NeedUpdate
  // (shared by all documents of the tick, never cleared by the hook) when the main thread has work to do.
  // Returning False removes Doc at once.
  virtual Boolean AnimateDoc(TObject* Doc, Integer ElapsedMs, Boolean& NeedUpdate) = 0;
  // Applies Doc's new values on the main thread, without the document lock.
  virtual void UpdateDoc(TObject* Doc) = 0;
  // Whether the calling thread's update pass may update Doc: the documents other threads own are theirs to restyle
  // and repaint. Called under the document lock: it reads what never changes and takes no lock. All of them here.
  virtual Boolean UpdatedHere(TObject* Doc);

  // The lists, each with its own lock.
  std::vector<TObject*> Unr;                             // documents to remove; guarded by FDocsLock
  std::vector<std::unique_ptr<THtAnimationProc>> Unp;   // subscriptions to remove; guarded by FProcsLock
  std::vector<TObject*> Docs;                            // guarded by FDocsLock
  std::vector<std::unique_ptr<THtAnimationProc>> Procs;  // guarded by FProcsLock
  TCriticalSection FDocsLock;
  TCriticalSection FProcsLock;

 private:
  void Tick(Int64 Now, Int64 Last);
  void AnimateDocs(Integer ElapsedMs, Boolean& NeedUpdate);
  void CallProcs(Integer ElapsedMs);
  std::atomic<bool> FUpdateQueued{false};  // an UpdateDocs pass waits in the main thread's queue
};

}  // namespace ht
