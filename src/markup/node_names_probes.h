// The work of the process-wide name table, for the tests of its growth.
#pragma once

#include <cstdint>

namespace ht {

// Slots of the table's index examined so far by the lookups that reached it (past the per-thread cache).
int64_t NameTableProbes();

}  // namespace ht
