#pragma once

#include <cstdint>

namespace ht {

// A shared library loaded at the first call of one of its functions (tamberlook_lazy_library in the CMake files
// writes one table per library and the jumps through its slots). The layout is the one the generated assembly
// writes: do not reorder.
struct TLazyLibrary {
  const char* SoName;
  const char* const* Names;
  void** Slots;
  std::uintptr_t Count;
  void* Handle;
};

}  // namespace ht

// Loads the library if it is not yet, finds the function at Index and stores it in its slot; returns it. A library
// or function that cannot be had ends the process with status 127 and a message, as the dynamic loader does for a
// library the program was linked with.
extern "C" void* ht_lazy_library_symbol(ht::TLazyLibrary* Lib, std::uintptr_t Index);
