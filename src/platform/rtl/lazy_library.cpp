#include "platform/rtl/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" void* ht_lazy_library_symbol(ht::TLazyLibrary* Lib, std::uintptr_t Index) {
  // Two threads may make their first calls at once: one loads, the other finds the handle.
  static std::mutex lock;
  const std::lock_guard guard(lock);
  if (!Lib->Handle) {
    // Global, as if the program had been linked with it: modules the library loads later find its symbols.
    Lib->Handle = ::dlopen(Lib->SoName, RTLD_NOW | RTLD_GLOBAL);
    if (!Lib->Handle) {
      const char* why = ::dlerror();
      std::fprintf(stderr, "cannot load %s: %s\n", Lib->SoName, why ? why : "unknown error");
      std::_Exit(127);
    }
  }
  void* fn = ::dlsym(Lib->Handle, Lib->Names[Index]);
  if (!fn) {
    std::fprintf(stderr, "%s has no function %s\n", Lib->SoName, Lib->Names[Index]);
    std::_Exit(127);
  }
  __atomic_store_n(&Lib->Slots[Index], fn, __ATOMIC_RELEASE);
  return fn;
}
