// Start-up and shut-down of the run-time layer. Every layer has such a pair; each calls the pair of the layer
// below, counts its callers and does its work on the first start-up and the last shut-down. Nothing runs from
// static initialisers.
//
// Threads: a layer's pair may be called from any thread. Its lock is held across the whole start-up or shut-down,
// so a second caller returns only once the tables are built, and the count changes after the work. A worker
// thread that reads a layer's tables holds a reference of its own (the layer's Startup when it begins, Shutdown
// when it ends), so that the program's last shut-down cannot free them under it. The main thread is named by the
// program (SetMainThread in threads.h), never by whichever thread starts the layer first.
#pragma once

#include <mutex>
#include <type_traits>

namespace ht {

void RtlStartup();
void RtlShutdown();

// The user count of a layer (or of a part of one with a pair of its own) and the lock that makes its start-up and
// shut-down whole. Constant-initialised and never destroyed, so a thread still running at program exit finds it.
class TLayerLifetime {
 public:
  constexpr TLayerLifetime() noexcept = default;
  TLayerLifetime(const TLayerLifetime&) = delete;
  TLayerLifetime& operator=(const TLayerLifetime&) = delete;

  // Runs work for the first user only; when it raises, the count stays as it was.
  template <class Work>
  void Startup(Work&& work) {
    std::lock_guard<std::mutex> guard(FLock);
    if (FUsers == 0) work();
    ++FUsers;
  }
  // Runs work for the last user only; nothing without users.
  template <class Work>
  void Shutdown(Work&& work) {
    std::lock_guard<std::mutex> guard(FLock);
    if (FUsers == 0) return;
    if (FUsers == 1) work();
    --FUsers;
  }
  int Users() {
    std::lock_guard<std::mutex> guard(FLock);
    return FUsers;
  }

 private:
  std::mutex FLock;
  int FUsers = 0;
};
static_assert(std::is_trivially_destructible_v<TLayerLifetime>, "layer counts must survive program exit");

}  // namespace ht
