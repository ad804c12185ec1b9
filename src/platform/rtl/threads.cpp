#include "platform/rtl/threads.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <vector>

#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(TThread)
HT_DEFINE_CLASS(TCriticalSection)

// ---- the main-thread queue ----

namespace {

struct TQueuedCall {
  std::function<void()> Fn;
  const void* Owner = nullptr;
};

// A call the drain is running, so that its owner is not freed under it.
struct TRunningCall {
  const void* Owner;
  std::thread::id Thread;
};

struct TWakeup {
  std::function<void()> Fn;
  int InFlight = 0;  // threads running Fn; guarded by the queue's lock
};

struct TQueueState {
  std::mutex Lock;
  // Signalled whenever something a waiter may wait for changes: a call queued, a running call returned, a wakeup
  // returned, a thread finished.
  std::condition_variable Changed;
  bool Open = false;  // from RtlStartup to the last RtlShutdown
  std::deque<TQueuedCall> Calls;
  std::vector<TRunningCall> Running;
  std::unique_ptr<TWakeup> Wakeup;
};

// Made on first use and never destroyed, so that threads still queuing during program exit find it intact.
TQueueState& MainQueue() {
  static TQueueState* state = new TQueueState();
  return *state;
}

std::atomic<std::thread::id> gMainThread{};

// Wakeups that the calling thread is running (a wakeup may queue again, or replace the wakeup).
thread_local int tWakeupDepth = 0;

bool HasMainThread() { return gMainThread.load(std::memory_order_acquire) != std::thread::id(); }

// Swaps the wakeup under the lock and hands the old one back once no other thread runs it.
std::unique_ptr<TWakeup> ExchangeWakeup(TQueueState& q, std::unique_lock<std::mutex>& lock,
                                        std::unique_ptr<TWakeup> fresh) {
  std::unique_ptr<TWakeup> old = std::exchange(q.Wakeup, std::move(fresh));
  if (old) q.Changed.wait(lock, [&] { return old->InFlight <= tWakeupDepth; });
  return old;
}

}  // namespace

void QueueToMainThread(std::function<void()> fn, const void* owner) {
  if (!fn) return;
  TQueueState& q = MainQueue();
  std::function<void()> dropped;  // a call refused while the queue is shut down, destroyed outside the lock
  TWakeup* wakeup = nullptr;
  {
    std::lock_guard<std::mutex> lock(q.Lock);
    if (!q.Open) {
      dropped = std::move(fn);
    } else {
      q.Calls.push_back({std::move(fn), owner});
      wakeup = q.Wakeup.get();
      if (wakeup) ++wakeup->InFlight;
    }
  }
  q.Changed.notify_all();
  if (!wakeup) return;
  // The wakeup stays alive while InFlight counts this call: SetMainThreadWakeup waits for it.
  struct TEnd {
    TQueueState& Q;
    TWakeup* W;
    ~TEnd() {
      --tWakeupDepth;
      {
        std::lock_guard<std::mutex> lock(Q.Lock);
        --W->InFlight;
      }
      Q.Changed.notify_all();
    }
  };
  ++tWakeupDepth;
  TEnd end{q, wakeup};
  wakeup->Fn();
}

void RemoveQueuedEvents(const void* owner) {
  if (!owner) return;
  std::deque<TQueuedCall> dropped;  // destroyed outside the lock: a call's captures may queue or remove again
  TQueueState& q = MainQueue();
  std::unique_lock<std::mutex> lock(q.Lock);
  for (auto it = q.Calls.begin(); it != q.Calls.end();) {
    if (it->Owner == owner) {
      dropped.push_back(std::move(*it));
      it = q.Calls.erase(it);
    } else {
      ++it;
    }
  }
  // A call of owner that the drain runs on another thread must return before the owner may go.
  const std::thread::id self = std::this_thread::get_id();
  q.Changed.wait(lock, [&] {
    return std::none_of(q.Running.begin(), q.Running.end(),
                        [&](const TRunningCall& r) { return r.Owner == owner && r.Thread != self; });
  });
}

std::size_t DrainMainThreadQueue() {
  std::size_t count = 0;
  std::size_t budget;
  TQueueState& q = MainQueue();
  {
    std::lock_guard<std::mutex> lock(q.Lock);
    budget = q.Calls.size();
  }
  // One call at a time, so that RemoveQueuedEvents made by a call affects the calls after it, and calls queued
  // meanwhile wait for the next drain.
  const std::thread::id self = std::this_thread::get_id();
  while (count < budget) {
    TQueuedCall call;
    {
      std::lock_guard<std::mutex> lock(q.Lock);
      if (q.Calls.empty()) break;
      call = std::move(q.Calls.front());
      q.Calls.pop_front();
      if (call.Owner) q.Running.push_back({call.Owner, self});
    }
    ++count;
    // The call and its captures are gone before its owner counts as free again, also when it raises.
    struct TFinish {
      TQueueState& Q;
      TQueuedCall& Call;
      std::thread::id Self;
      ~TFinish() {
        Call.Fn = nullptr;
        if (!Call.Owner) return;
        {
          std::lock_guard<std::mutex> lock(Q.Lock);
          for (auto it = Q.Running.end(); it != Q.Running.begin();) {
            --it;
            if (it->Owner == Call.Owner && it->Thread == Self) {
              Q.Running.erase(it);
              break;
            }
          }
        }
        Q.Changed.notify_all();
      }
    };
    TFinish finish{q, call, self};
    call.Fn();
  }
  return count;
}

std::size_t MainThreadQueueLength() {
  TQueueState& q = MainQueue();
  std::lock_guard<std::mutex> lock(q.Lock);
  return q.Calls.size();
}

void SetMainThreadWakeup(std::function<void()> wakeup) {
  TQueueState& q = MainQueue();
  std::unique_ptr<TWakeup> fresh;
  if (wakeup) {
    fresh = std::make_unique<TWakeup>();
    fresh->Fn = std::move(wakeup);
  }
  std::unique_ptr<TWakeup> old;  // destroyed outside the lock: its destructor may use the queue
  std::unique_lock<std::mutex> lock(q.Lock);
  old = ExchangeWakeup(q, lock, std::move(fresh));
  lock.unlock();
}

bool IsMainThread() { return gMainThread.load(std::memory_order_acquire) == std::this_thread::get_id(); }

void SetMainThread() { gMainThread.store(std::this_thread::get_id(), std::memory_order_release); }

// Opens the queue; called by RtlStartup.
void MainThreadQueueStartup() {
  TQueueState& q = MainQueue();
  std::lock_guard<std::mutex> lock(q.Lock);
  q.Open = true;
}

// Closes the queue and drops whatever is still queued (a dropped Synchronize raises in its thread); called by the
// last RtlShutdown.
void MainThreadQueueShutdown() {
  std::deque<TQueuedCall> dropped;
  std::unique_ptr<TWakeup> wakeup;
  TQueueState& q = MainQueue();
  std::unique_lock<std::mutex> lock(q.Lock);
  q.Open = false;
  dropped.swap(q.Calls);
  wakeup = ExchangeWakeup(q, lock, nullptr);
  lock.unlock();
}

// ---- TThread ----

// What the thread function needs after Execute: it outlives an object that was freed on its own thread.
struct TThreadState {
  std::atomic<bool> Terminated{false};
  std::atomic<bool> Started{false};
  std::atomic<bool> Finished{false};
  std::atomic<bool> FreeOnTerminate{false};
  std::atomic<bool> Freed{false};  // the object was deleted on its own thread
  std::atomic<Integer> ReturnValue{0};
  std::atomic<std::thread::id> ThreadID{};
  mutable std::mutex Lock;  // guards Name and Fatal
  String Name;
  std::exception_ptr Fatal;

  bool OnOwnThread() const noexcept { return ThreadID.load(std::memory_order_acquire) == std::this_thread::get_id(); }
};

namespace {

// The main thread waits for a thread by running queued calls until it has finished. Gives the first exception
// a call raised.
std::exception_ptr WaitDraining(const TThreadState& state) {
  std::exception_ptr first;
  TQueueState& q = MainQueue();
  for (;;) {
    try {
      DrainMainThreadQueue();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(q.Lock);
    q.Changed.wait(lock, [&] { return !q.Calls.empty() || state.Finished.load(std::memory_order_acquire); });
    if (state.Finished.load(std::memory_order_acquire)) return first;
  }
}

// Synchronize's call: the only owner of its promise, so that a call dropped before it ran raises in the waiting
// thread instead of leaving it blocked.
struct TSyncCall {
  explicit TSyncCall(const std::function<void()>& fn) : Fn(fn) {}
  ~TSyncCall() {
    if (!Ran) Done.set_exception(std::make_exception_ptr(EThread(String(u"The main thread queue is shut down"))));
  }
  void Run() {
    Ran = true;
    try {
      Fn();
      Done.set_value();
    } catch (...) {
      Done.set_exception(std::current_exception());
    }
  }
  const std::function<void()>& Fn;
  std::promise<void> Done;
  bool Ran = false;
};

}  // namespace

TThread::TThread(bool createSuspended) : FState(std::make_shared<TThreadState>()), FCreateSuspended(createSuspended) {}

TThread::~TThread() {
  RemoveQueuedEvents(this);
  std::lock_guard<std::mutex> lock(FJoinLock);
  if (!FThread.joinable()) return;
  if (FState->OnOwnThread()) {
    // Freed on its own thread: the thread function touches only the state block from now on.
    FState->Freed.store(true, std::memory_order_release);
    FThread.detach();
    return;
  }
  // The derived part that Execute uses is already gone: too late to stop the thread here.
  std::fputs("TThread freed while its thread runs: stop it with Free(), WaitFor() or TThreadPtr first\n", stderr);
  std::abort();
}

void TThread::AfterConstruction() {
  TObject::AfterConstruction();
  if (!FCreateSuspended) Start();
}

void TThread::Start() {
  std::lock_guard<std::mutex> lock(FJoinLock);
  if (FState->Started.load(std::memory_order_acquire)) return;
  FState->Started.store(true, std::memory_order_release);
  try {
    FThread = std::thread(&TThread::Run, this, FState);
  } catch (...) {
    FState->Started.store(false, std::memory_order_release);
    throw;
  }
  FState->ThreadID.store(FThread.get_id(), std::memory_order_release);
}

void TThread::Run(TThread* self, std::shared_ptr<TThreadState> state) {
  state->ThreadID.store(std::this_thread::get_id(), std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(state->Lock);
    if (!state->Name.empty()) {
      std::string name = Utf16ToUtf8(state->Name).substr(0, 15);
      pthread_setname_np(pthread_self(), name.c_str());
    }
  }
  try {
    self->Execute();
  } catch (...) {
    std::lock_guard<std::mutex> lock(state->Lock);
    state->Fatal = std::current_exception();
  }
  // Execute may have freed the object: from here on only the state block, unless the object is to be freed here.
  if (state->FreeOnTerminate.load(std::memory_order_acquire) && !state->Freed.load(std::memory_order_acquire))
    delete self;
  TQueueState& q = MainQueue();
  {
    std::lock_guard<std::mutex> lock(q.Lock);  // a main thread in WaitFor checks Finished under this lock
    state->Finished.store(true, std::memory_order_release);
  }
  q.Changed.notify_all();
}

void TThread::Terminate() noexcept { FState->Terminated.store(true, std::memory_order_release); }
bool TThread::Terminated() const noexcept { return FState->Terminated.load(std::memory_order_acquire); }
bool TThread::Started() const noexcept { return FState->Started.load(std::memory_order_acquire); }
bool TThread::Finished() const noexcept { return FState->Finished.load(std::memory_order_acquire); }
void TThread::SetFreeOnTerminate(bool value) noexcept {
  FState->FreeOnTerminate.store(value, std::memory_order_release);
}
bool TThread::FreeOnTerminate() const noexcept { return FState->FreeOnTerminate.load(std::memory_order_acquire); }
Integer TThread::ReturnValue() const noexcept { return FState->ReturnValue.load(std::memory_order_acquire); }
void TThread::SetReturnValue(Integer value) noexcept { FState->ReturnValue.store(value, std::memory_order_release); }

Integer TThread::WaitFor() {
  {
    std::lock_guard<std::mutex> lock(FJoinLock);
    if (!FThread.joinable()) return ReturnValue();
    // Checked only while the thread is not joined: a joined thread's identifier may belong to another thread now.
    if (FState->OnOwnThread()) throw EThread(String(u"Thread cannot wait for itself"));
  }
  // On the main thread a plain join could wait for ever for a worker that waits for the main thread.
  std::exception_ptr raised;
  if (IsMainThread()) raised = WaitDraining(*FState);
  {
    std::lock_guard<std::mutex> lock(FJoinLock);
    if (FThread.joinable()) FThread.join();
  }
  if (raised) std::rethrow_exception(raised);
  return ReturnValue();
}

void TThread::TerminateAndWait() {
  Terminate();
  WaitFor();
}

void TThread::Free() {
  Terminate();
  std::exception_ptr raised;
  bool ownThread;
  {
    std::lock_guard<std::mutex> lock(FJoinLock);
    ownThread = FThread.joinable() && FState->OnOwnThread();
  }
  if (!ownThread) {
    try {
      WaitFor();
    } catch (...) {
      raised = std::current_exception();
    }
    // Before the derived part goes: a queued call of this thread that the main thread runs right now may use it
    // (the destructors would wait for it only once that part is gone).
    RemoveQueuedEvents(this);
  }
  delete this;
  if (raised) std::rethrow_exception(raised);
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard<std::mutex> lock(FState->Lock);
  return FState->Fatal;
}

void TThread::SetName(const String& name) {
  std::lock_guard<std::mutex> lock(FState->Lock);
  FState->Name = name;
}

String TThread::Name() const {
  std::lock_guard<std::mutex> lock(FState->Lock);
  return FState->Name;
}

std::thread::id TThread::ThreadID() const noexcept { return FState->ThreadID.load(std::memory_order_acquire); }

void TThread::Queue(std::function<void()> fn) { QueueToMainThread(std::move(fn), this); }

void TThread::Synchronize(const std::function<void()>& fn) {
  if (!fn) return;
  if (IsMainThread()) {
    fn();
    return;
  }
  if (!HasMainThread()) throw EThread(String(u"There is no main thread to synchronize with"));
  auto call = std::make_shared<TSyncCall>(fn);
  std::future<void> result = call->Done.get_future();
  // The queue holds the only reference: dropping the call (shut-down) breaks the wait with EThread.
  QueueToMainThread([call = std::move(call)] { call->Run(); });
  result.get();
}

void TThread::Sleep(Cardinal milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void TThreadDeleter::operator()(TThread* thread) const noexcept {
  if (!thread) return;
  try {
    thread->Free();
  } catch (...) {
    // A queued call raised while the owner waited: hand it to the main thread's next drain.
    std::exception_ptr raised = std::current_exception();
    try {
      QueueToMainThread([raised] { std::rethrow_exception(raised); });
    } catch (...) {
    }
  }
}

}  // namespace ht
