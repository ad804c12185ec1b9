/*
 * Get() builds the client on demand, while Existing() only peeks.
 */
#include "viewer/viewer_panel_client.h"

#include "base/inet_client.h"

namespace ht {

THtLazyInetClient::THtLazyInetClient() = default;
// Deleting through unique_ptr needs the complete THtInetClient.
THtLazyInetClient::~THtLazyInetClient() = default;

THtInetClient& THtLazyInetClient::Get() {
  std::call_once(FOnce, [this] {
    FClient = std::make_unique<THtInetClient>();
    // Stored after construction, so Existing() sees null or a finished client.
    FMade.store(FClient.get(), std::memory_order_release);
  });
  return *FClient;
}

}  // namespace ht
