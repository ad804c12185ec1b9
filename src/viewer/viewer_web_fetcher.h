// What keeps a panel responsive while its document waits for the web: the sheets, frame pages and pictures a
// document asks for over the web on the main thread are fetched here, on a worker thread, one after the other. The
// first ask answers nothing at once (the document is shown without the resource); when an answer arrives the
// panel is told on the main thread and builds the document again, which then finds the answer here. Each address
// is fetched once, as text or as picture bytes by the first ask (a picture the document then asks for as text, as
// it does for one that failed, is not fetched again), and all of them share one budget of requests, time and bytes
// (load_budget.h) until the panel's content changes. An empty answer builds nothing again.
//
// Threads: Take, Reset and the destructor run on the main thread; the worker only fetches, stores answers under
// the lock and queues the arrival call. The destructor ends a request in work (the transfer checks a cancel flag)
// and waits for the worker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "document/load_budget.h"
#include "viewer/viewer_urls.h"

namespace ht {

class THtWebFetcher {
 public:
  // Arrived runs on the main thread after an answer came in (never after the fetcher is gone).
  explicit THtWebFetcher(std::function<void()> Arrived);
  ~THtWebFetcher();
  THtWebFetcher(const THtWebFetcher&) = delete;
  THtWebFetcher& operator=(const THtWebFetcher&) = delete;

  // The answer for the web request C makes for Url (text, or picture bytes with Picture): the arrived answer
  // (empty for a failure or a refusal), or nullopt while it is on its way (queued now when it was not yet).
  std::optional<THtBytes> Take(const TViewerRequestContext& C, const String& Url, Boolean Picture);
  // New content: answers, queued requests and the budget are forgotten; a request in work ends early and its
  // answer is dropped.
  void Reset();
  // Requests queued or in work (tests).
  Integer Pending();

 private:
  struct TJob {
    TViewerRequestContext Context;
    String Url;
    Boolean Picture = false;
    String Key;
    unsigned Generation = 0;
  };
  void Run();

  std::function<void()> FArrived;
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TJob> FQueue;
  std::map<String, std::optional<THtBytes>> FAnswers;  // by address; nullopt: on its way
  unsigned FGeneration = 0;
  Boolean FStop = false;
  Boolean FInWork = false;
  std::unique_ptr<THtLoadBudget> FBudget = std::make_unique<THtLoadBudget>();
  std::vector<std::unique_ptr<THtLoadBudget>> FRetired;  // earlier content's budgets, while a request uses them
  std::atomic<bool> FCancel{false};
  std::thread FWorker;
};

}  // namespace ht
