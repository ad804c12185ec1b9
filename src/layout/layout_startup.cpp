#include "layout/layout_startup.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "canvas/canvas_startup.h"
#include "layout/element.h"
#include "layout/text_element.h"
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

void InitElementClasses(TElementClasses& Registry) {
  Registry.DefaultClass = TElement::ClassRef();
  Registry.RegisterClass(u"", TTextElement::ClassRef());
  Registry.RegisterClass(u"br", TTextElement::ClassRef());
  Registry.RegisterClass(u"*", TElement::ClassRef());
}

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
  gLayout.Startup([] { CanvasStartup(); });
}

void LayoutShutdown() {
  gLayout.Shutdown([] {
    // The document layer's shut-down has stopped the worker threads that read the registry.
    {
      std::lock_guard<std::mutex> guard(RegistryLock());
      gRegistry.store(nullptr, std::memory_order_release);
      RegistrySlot().reset();
    }
    CanvasShutdown();
  });
}

}  // namespace ht
