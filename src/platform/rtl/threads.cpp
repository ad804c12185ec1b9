#include "platform/rtl/threads.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>

#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(TThread)
HT_DEFINE_CLASS(TCriticalSection)

// ---- the main-thread queue ----

namespace {

struct TQueuedCall {
  std::function<void()> Fn;
  const void* Owner;
};

struct TQueueState {
  std::mutex Lock;
  std::deque<TQueuedCall> Calls;
  std::function<void()> Wakeup;  // guarded by Lock
};

// Made on first use and never destroyed, so that threads still queuing during program exit find it intact.
TQueueState& Queue() {
  static TQueueState* state = new TQueueState();
  return *state;
}

std::atomic<std::thread::id> gMainThread{};

}  // namespace

void QueueToMainThread(std::function<void()> fn, const void* owner) {
  if (!fn) return;
  std::function<void()> wakeup;
  TQueueState& q = Queue();
  {
    std::lock_guard<std::mutex> lock(q.Lock);
    q.Calls.push_back({std::move(fn), owner});
    wakeup = q.Wakeup;
  }
  if (wakeup) wakeup();
}

void RemoveQueuedEvents(const void* owner) {
  if (!owner) return;
  std::deque<TQueuedCall> dropped;  // destroyed outside the lock: a call's captures may queue or remove again
  TQueueState& q = Queue();
  {
    std::lock_guard<std::mutex> lock(q.Lock);
    for (auto it = q.Calls.begin(); it != q.Calls.end();) {
      if (it->Owner == owner) {
        dropped.push_back(std::move(*it));
        it = q.Calls.erase(it);
      } else {
        ++it;
      }
    }
  }
}

std::size_t DrainMainThreadQueue() {
  std::size_t count = 0;
  std::size_t budget;
  TQueueState& q = Queue();
  {
    std::lock_guard<std::mutex> lock(q.Lock);
    budget = q.Calls.size();
  }
  // One call at a time, so that RemoveQueuedEvents made by a call affects the calls after it, and calls queued
  // meanwhile wait for the next drain.
  while (count < budget) {
    TQueuedCall call;
    {
      std::lock_guard<std::mutex> lock(q.Lock);
      if (q.Calls.empty()) break;
      call = std::move(q.Calls.front());
      q.Calls.pop_front();
    }
    ++count;
    call.Fn();
  }
  return count;
}

std::size_t MainThreadQueueLength() {
  TQueueState& q = Queue();
  std::lock_guard<std::mutex> lock(q.Lock);
  return q.Calls.size();
}

void SetMainThreadWakeup(std::function<void()> wakeup) {
  TQueueState& q = Queue();
  std::lock_guard<std::mutex> lock(q.Lock);
  q.Wakeup = std::move(wakeup);
}

bool IsMainThread() { return gMainThread.load(std::memory_order_acquire) == std::this_thread::get_id(); }

void SetMainThread() { gMainThread.store(std::this_thread::get_id(), std::memory_order_release); }

// Drops whatever is still queued; called by RtlShutdown.
void MainThreadQueueShutdown() {
  std::deque<TQueuedCall> dropped;
  std::function<void()> wakeup;
  TQueueState& q = Queue();
  {
    std::lock_guard<std::mutex> lock(q.Lock);
    dropped.swap(q.Calls);
    wakeup.swap(q.Wakeup);
  }
}

// ---- TThread ----

namespace {
// The TThread whose Execute runs on this thread, if any.
thread_local const TThread* tCurrentThread = nullptr;
}  // namespace

TThread::TThread(bool createSuspended) : FCreateSuspended(createSuspended) {}

TThread::~TThread() { TerminateAndWait(); }

void TThread::AfterConstruction() {
  TObject::AfterConstruction();
  if (!FCreateSuspended) Start();
}

void TThread::Start() {
  std::lock_guard<std::mutex> lock(FJoinLock);
  if (FStarted.load(std::memory_order_acquire)) return;
  FThread = std::thread([this] { Run(); });
  FThreadID.store(FThread.get_id(), std::memory_order_release);
  FStarted.store(true, std::memory_order_release);
}

void TThread::Run() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (!FName.empty()) {
      std::string name = Utf16ToUtf8(FName).substr(0, 15);
      pthread_setname_np(pthread_self(), name.c_str());
    }
  }
  tCurrentThread = this;
  try {
    Execute();
  } catch (...) {
    std::lock_guard<std::mutex> lock(FLock);
    FFatal = std::current_exception();
  }
  FFinished.store(true, std::memory_order_release);
}

Integer TThread::WaitFor() {
  if (tCurrentThread == this) throw EThread(String(u"Thread cannot wait for itself"));
  std::lock_guard<std::mutex> lock(FJoinLock);
  if (FThread.joinable()) FThread.join();
  return ReturnValue();
}

void TThread::TerminateAndWait() {
  Terminate();
  // A thread object freed by its own thread cannot join itself: it lets the thread go instead.
  std::lock_guard<std::mutex> lock(FJoinLock);
  if (!FThread.joinable()) return;
  if (tCurrentThread == this)
    FThread.detach();
  else
    FThread.join();
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FFatal;
}

void TThread::SetName(const String& name) {
  std::lock_guard<std::mutex> lock(FLock);
  FName = name;
}

String TThread::Name() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FName;
}

std::thread::id TThread::ThreadID() const noexcept { return FThreadID.load(std::memory_order_acquire); }

void TThread::Synchronize(const std::function<void()>& fn) {
  if (!fn) return;
  if (IsMainThread()) {
    fn();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> result = done->get_future();
  QueueToMainThread([&fn, done] {
    try {
      fn();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  result.get();
}

void TThread::Sleep(Cardinal milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace ht
