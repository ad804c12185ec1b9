// The viewer panel's internet client: made on first use by whichever thread asks first (the image loader's, when
// it fetches a picture for the panel's document, or the main thread's, loading a URL), exactly once, and owned by
// the panel. The client serialises its own requests.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace ht {

class THtInetClient;

class THtLazyInetClient {
 public:
  THtLazyInetClient();
  ~THtLazyInetClient();
  THtLazyInetClient(const THtLazyInetClient&) = delete;
  THtLazyInetClient& operator=(const THtLazyInetClient&) = delete;

  // The client, made now when it does not exist yet.
  THtInetClient& Get();
  // The client when it was made; nil otherwise.
  THtInetClient* Existing() const { return FMade.load(std::memory_order_acquire); }

 private:
  std::once_flag FOnce;
  std::unique_ptr<THtInetClient> FClient;
  std::atomic<THtInetClient*> FMade{nullptr};
};

}  // namespace ht
