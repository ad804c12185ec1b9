// The global operator new of the allocation-failure tests: a thread sets how many allocations it still makes
// before one throws std::bad_alloc.
#pragma once

// The number of allocations this thread still makes before one fails; negative: none fails.
extern thread_local long tAllocationsBeforeFailure;
