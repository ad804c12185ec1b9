#include "viewer/viewer_web_fetcher.h"

#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"

namespace ht {

THtWebFetcher::THtWebFetcher(std::function<void()> Arrived) : FArrived(std::move(Arrived)) {}

THtWebFetcher::~THtWebFetcher() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FStop = true;
    FQueue.clear();
  }
  FCancel.store(true, std::memory_order_release);
  FWake.notify_all();
  if (FWorker.joinable()) FWorker.join();
  RemoveQueuedEvents(this);
}

std::optional<THtBytes> THtWebFetcher::Take(const TViewerRequestContext& C, const String& Url, Boolean Picture) {
  const String address = ViewerWebUrl(C, Url);
  if (address.empty()) return THtBytes();
  String key = address;
  std::lock_guard<std::mutex> guard(FLock);
  if (const auto it = FAnswers.find(key); it != FAnswers.end()) return it->second;
  FAnswers.emplace(key, std::nullopt);
  TJob job;
  job.Context = C;
  // The worker reads nothing of the document or the panel's owner: only the address, the flags and the client.
  job.Context.Doc = nullptr;
  job.Context.Owner = nullptr;
  job.Context.Images = nullptr;
  job.Context.Budget = FBudget.get();
  job.Context.Cancel = &FCancel;
  job.Url = Url;
  job.Picture = Picture;
  job.Key = std::move(key);
  job.Generation = FGeneration;
  FQueue.push_back(std::move(job));
  if (!FWorker.joinable()) FWorker = std::thread([this] { Run(); });
  FWake.notify_one();
  return std::nullopt;
}

void THtWebFetcher::Reset() {
  std::lock_guard<std::mutex> guard(FLock);
  ++FGeneration;
  FQueue.clear();
  FAnswers.clear();
  // The budget of the earlier content may still be used by a request in work: that request ends early (the flag),
  // and the budget stays until that request returns.
  if (FInWork) {
    FCancel.store(true, std::memory_order_release);
    FRetired.push_back(std::move(FBudget));
  }
  FBudget = std::make_unique<THtLoadBudget>();
}

Integer THtWebFetcher::Pending() {
  std::lock_guard<std::mutex> guard(FLock);
  return static_cast<Integer>(FQueue.size()) + (FInWork ? 1 : 0);
}

void THtWebFetcher::Run() {
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FWake.wait(lock, [this] { return FStop || !FQueue.empty(); });
    if (FStop) return;
    TJob job = std::move(FQueue.front());
    FQueue.pop_front();
    FInWork = true;
    FCancel.store(false, std::memory_order_release);
    lock.unlock();
    THtBytes answer;
    try {
      if (job.Picture) {
        answer = ViewerDefaultImage(job.Context, job.Url);
      } else {
        const UTF8String text = Utf16ToUtf8(ViewerFetchUrl(job.Context, job.Url));
        answer.assign(text.begin(), text.end());
      }
    } catch (...) {
      answer.clear();
    }
    // What the fetcher keeps counts against the content's bytes: no document takes the answer from the budget that
    // let the request through (each build charges its own), so the fetcher does.
    if (!answer.empty() && !job.Context.Budget->Charge(static_cast<Int64>(answer.size()))) answer.clear();
    lock.lock();
    FInWork = false;
    FRetired.clear();
    if (FStop) return;
    if (job.Generation != FGeneration) continue;
    const Boolean arrived = !answer.empty();
    FAnswers[job.Key] = std::move(answer);
    if (arrived) QueueToMainThread([this] { FArrived(); }, this);
  }
}

}  // namespace ht
