#include "layout/layout_startup.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "canvas/canvas_startup.h"
#include "document/html_global.h"
#include "document/page_break_element.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {

constinit TLayerLifetime gLayout;

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::unique_ptr<TElementClasses>& RegistrySlot() {
  static std::unique_ptr<TElementClasses> registry;
  return registry;
}

// Every parsed node asks for the registry: once it is made, it is read without the lock.
constinit std::atomic<TElementClasses*> gRegistry{nullptr};

}  // namespace

TElementClasses& ElementClasses() {
  if (TElementClasses* made = gRegistry.load(std::memory_order_acquire)) return *made;
  std::lock_guard<std::mutex> guard(RegistryLock());
  std::unique_ptr<TElementClasses>& slot = RegistrySlot();
  if (!slot) {
    auto registry = std::make_unique<TElementClasses>();
    InitElementClasses(*registry);
    slot = std::move(registry);
    gRegistry.store(slot.get(), std::memory_order_release);
  }
  return *slot;
}

void LayoutStartup() {
  gLayout.Startup([] {
    CanvasStartup();
    // The shared object, the style-sheet caches and the registry with the document's own classes; the element
    // modules add theirs when their layer starts (ElementsStartup).
    HtGlobalStartup();
    RegisterPageBreakElementClass();
  });
}

void LayoutShutdown() {
  gLayout.Shutdown([] {
    // No worker thread may read the registry once it goes.
    StopDocumentThreads();
    {
      std::lock_guard<std::mutex> guard(RegistryLock());
      gRegistry.store(nullptr, std::memory_order_release);
      RegistrySlot().reset();
    }
    HtGlobalShutdown();
    CanvasShutdown();
  });
}

}  // namespace ht
