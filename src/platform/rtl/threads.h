// Threads, a re-entrant critical section and the queue of calls for the main thread.
//
// The main thread is the one that first called RtlStartup. Work that must run there (anything touching the user
// interface or the document) is queued with QueueToMainThread; the program's event loop drains the queue, tests
// call DrainMainThreadQueue explicitly.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

// A thread running Execute. Created suspended, it starts with Start; created running, it starts in
// AfterConstruction (so Execute never runs before the derived constructor has finished): create such threads with
// Construct<T>(...) or a class reference, or call Start yourself.
//
// The destructor sets Terminated and waits for Execute to return. A derived class whose Execute uses members of
// its own calls TerminateAndWait in its destructor, before those members go.
class TThread : public TObject {
  HT_DECLARE_CLASS(TThread, TObject)
 public:
  explicit TThread(bool createSuspended = true);
  ~TThread() override;
  void AfterConstruction() override;

  // Starts a thread created suspended; nothing when it was started already.
  void Start();
  // Asks Execute to finish; Execute polls Terminated().
  void Terminate() noexcept { FTerminated.store(true, std::memory_order_release); }
  bool Terminated() const noexcept { return FTerminated.load(std::memory_order_acquire); }
  // Waits for Execute to return and gives ReturnValue. Nothing to wait for when never started. Raises
  // EThread "Thread cannot wait for itself" when called from the thread itself.
  Integer WaitFor();
  void TerminateAndWait();
  bool Started() const noexcept { return FStarted.load(std::memory_order_acquire); }
  bool Finished() const noexcept { return FFinished.load(std::memory_order_acquire); }

  // The exception that ended Execute, if any.
  std::exception_ptr FatalException() const;
  Integer ReturnValue() const noexcept { return FReturnValue.load(std::memory_order_acquire); }
  // A name for debuggers (the operating system keeps its first 15 bytes).
  void SetName(const String& name);
  String Name() const;
  std::thread::id ThreadID() const noexcept;

  // Runs fn on the main thread and waits for it (directly when called there). The main thread must be draining
  // its queue; an exception of fn is raised again here.
  static void Synchronize(const std::function<void()>& fn);
  static void Sleep(Cardinal milliseconds);

 protected:
  virtual void Execute() = 0;
  void SetReturnValue(Integer value) noexcept { FReturnValue.store(value, std::memory_order_release); }

 private:
  void Run();

  std::thread FThread;
  std::mutex FJoinLock;      // guards starting and joining FThread
  mutable std::mutex FLock;  // guards FName and FFatal
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FFinished{false};
  std::atomic<Integer> FReturnValue{0};
  std::atomic<std::thread::id> FThreadID{};
  bool FCreateSuspended;
  String FName;
  std::exception_ptr FFatal;
};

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
// of an object that goes away before they ran.
void QueueToMainThread(std::function<void()> fn, const void* owner = nullptr);
// Drops the queued calls of owner that have not started.
void RemoveQueuedEvents(const void* owner);
// Runs the calls queued so far, in order, on the calling thread (the main thread); calls they queue wait for the
// next drain. Returns the number run. When a call raises, the calls after it stay queued and the exception passes.
std::size_t DrainMainThreadQueue();
// Number of calls waiting.
std::size_t MainThreadQueueLength();
// Called (from the queuing thread) whenever a call is queued, so that the event loop can wake up; may be empty.
void SetMainThreadWakeup(std::function<void()> wakeup);
// True on the thread that first called RtlStartup.
bool IsMainThread();
// Records the calling thread as the main thread (RtlStartup does this).
void SetMainThread();

}  // namespace ht
