// Threads, a re-entrant critical section and the queue of calls for the main thread.
//
// The main thread is the one the program names with SetMainThread (its entry and every test main do so before the
// first start-up). Work that must run there (anything touching the user interface or the document) is queued with
// QueueToMainThread; the program's event loop drains the queue, tests call DrainMainThreadQueue explicitly. The
// queue is open from RtlStartup to the last RtlShutdown.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

struct TThreadState;

// A thread running Execute. Created suspended, it starts with Start; created running, it starts in
// AfterConstruction (so Execute never runs before the derived constructor has finished): create such threads with
// ConstructThread<T>(...), Construct<T>(...) or a class reference, or call Start yourself.
//
// Who frees a thread: its owner, after stopping it. Free() (and TThreadPtr, whose deleter calls it) sets Terminated,
// waits for Execute to return and then deletes the object. The destructor itself never stops the thread: by the
// time it runs, the derived part that Execute uses is already gone. Deleting a thread that was started and not
// waited for ends the program with a message. The one exception is a thread freed on its own thread: with
// FreeOnTerminate set it frees itself after Execute, and Execute may also free its own object; either way nothing
// of the object is touched afterwards, and nobody may wait for it.
//
// WaitFor may be called from any thread but the thread itself. On the main thread it keeps draining the main-thread
// queue while it waits, so a worker blocked in Synchronize (or waiting for a queued call) can finish.
class TThread : public TObject {
  HT_DECLARE_CLASS(TThread, TObject)
 public:
  explicit TThread(bool createSuspended = true);
  ~TThread() override;
  void AfterConstruction() override;

  // Starts a thread created suspended; nothing when it was started already.
  void Start();
  // Asks Execute to finish; Execute polls Terminated().
  void Terminate() noexcept;
  bool Terminated() const noexcept;
  // Waits for Execute to return and gives ReturnValue. Nothing to wait for when never started. Raises
  // EThread "Thread cannot wait for itself" when called from the thread itself. On the main thread, queued calls
  // run meanwhile; the first exception one of them raises passes on once the thread has been joined.
  Integer WaitFor();
  void TerminateAndWait();
  // The owner's way to free a thread: Terminate, WaitFor, delete. An exception of a call run while waiting passes
  // on after the object is gone.
  void Free();
  bool Started() const noexcept;
  bool Finished() const noexcept;
  // Set before Execute ends: the thread frees its own object once Execute has returned.
  void SetFreeOnTerminate(bool value) noexcept;
  bool FreeOnTerminate() const noexcept;

  // The exception that ended Execute, if any.
  std::exception_ptr FatalException() const;
  Integer ReturnValue() const noexcept;
  // A name for debuggers (the operating system keeps its first 15 bytes).
  void SetName(const String& name);
  String Name() const;
  std::thread::id ThreadID() const noexcept;

  // Queues fn to the main thread without waiting, with this thread as its owner: calls that have not run when the
  // thread object is freed are dropped, and freeing waits for one that is running.
  void Queue(std::function<void()> fn);

  // Runs fn on the main thread and waits for it (directly when called there). The main thread must be draining
  // its queue; an exception of fn is raised again here. Raises EThread when there is no main thread or its queue
  // is shut down, and when the shut-down drops the call before it ran.
  static void Synchronize(const std::function<void()>& fn);
  static void Sleep(Cardinal milliseconds);

 protected:
  virtual void Execute() = 0;
  void SetReturnValue(Integer value) noexcept;

 private:
  static void Run(TThread* self, std::shared_ptr<TThreadState> state);

  std::shared_ptr<TThreadState> FState;  // shared with the thread function, which outlives a self-freed object
  std::thread FThread;
  std::mutex FJoinLock;  // guards starting and joining FThread
  bool FCreateSuspended;
};

// Frees a thread the owner's way (TThread::Free). An exception of a call run while waiting cannot leave a deleter:
// it is queued again to the main thread, where the next drain raises it.
struct TThreadDeleter {
  void operator()(TThread* thread) const noexcept;
};
template <class T>
using TThreadPtr = std::unique_ptr<T, TThreadDeleter>;

// Creates a thread of class T (running unless its constructor says suspended) held by its owner.
template <class T, class... Args>
TThreadPtr<T> ConstructThread(Args&&... args) {
  TThreadPtr<T> thread(new T(std::forward<Args>(args)...));
  thread->AfterConstruction();
  return thread;
}

// A re-entrant lock.
class TCriticalSection : public TObject {
  HT_DECLARE_CLASS(TCriticalSection, TObject)
 public:
  TCriticalSection() = default;
  void Enter() { FMutex.lock(); }
  void Leave() { FMutex.unlock(); }
  bool TryEnter() { return FMutex.try_lock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }

 private:
  std::recursive_mutex FMutex;
};

// Holds a critical section for the life of a scope.
class TCriticalSectionGuard {
 public:
  explicit TCriticalSectionGuard(TCriticalSection& cs) : FCs(cs) { FCs.Enter(); }
  ~TCriticalSectionGuard() { FCs.Leave(); }
  TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
  TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

 private:
  TCriticalSection& FCs;
};

// Queues fn to run on the main thread, from any thread. owner (optional) lets RemoveQueuedEvents drop the calls
// of an object that goes away before they ran. While the queue is shut down (before RtlStartup, after the last
// RtlShutdown) the call is dropped at once.
void QueueToMainThread(std::function<void()> fn, const void* owner = nullptr);
// Drops the queued calls of owner that have not started. Called off the draining thread, it also waits until a
// call of owner that the drain is running has returned, so the owner may be freed afterwards.
void RemoveQueuedEvents(const void* owner);
// Runs the calls queued so far, in order, on the calling thread (the main thread); calls they queue wait for the
// next drain. Returns the number run. When a call raises, the calls after it stay queued and the exception passes.
std::size_t DrainMainThreadQueue();
// Number of calls waiting.
std::size_t MainThreadQueueLength();
// Called (from the queuing thread) whenever a call is queued, so that the event loop can wake up; may be empty.
// Returns once no thread runs the previous wakeup any more, which is destroyed outside the queue's lock.
void SetMainThreadWakeup(std::function<void()> wakeup);
// True on the thread named by SetMainThread.
bool IsMainThread();
// Records the calling thread as the main thread. The program's entry (and a test main) calls it before the first
// start-up; start-ups do not, so a worker that happens to start a layer first never becomes the main thread.
void SetMainThread();

}  // namespace ht
