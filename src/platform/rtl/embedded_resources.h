// The program's own resources: blocks of bytes built into the program and found by name and type, as a program
// finds the resources of its own module. A type is a number (RT_BITMAP ...) or a name; names and type names compare
// without regard to ASCII case. The program (or a module's start-up) registers its blocks; the bytes are not
// copied and must outlive their registration (static data, as built into the program).
//
// Threads: registration and look-ups may come from any thread.
#pragma once

#include <string_view>

#include "platform/rtl/types.h"

namespace ht {

constexpr Integer RT_BITMAP = 2;
constexpr Integer RT_RCDATA = 10;
constexpr Integer RT_HTML = 23;

// Adds (or replaces) the resource Name of a numeric or named type.
void RegisterEmbeddedResource(StringView Name, Integer Type, std::string_view Bytes);
void RegisterEmbeddedResource(StringView Name, StringView TypeName, std::string_view Bytes);
// Removes it; nothing when absent.
void UnregisterEmbeddedResource(StringView Name, Integer Type);
void UnregisterEmbeddedResource(StringView Name, StringView TypeName);
// True with the bytes when the resource exists; false (Bytes empty) otherwise.
bool FindEmbeddedResource(StringView Name, Integer Type, std::string_view& Bytes);
bool FindEmbeddedResource(StringView Name, StringView TypeName, std::string_view& Bytes);

}  // namespace ht
