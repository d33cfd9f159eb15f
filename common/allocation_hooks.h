// The shape of the allocation hooks both libraries offer their tests and benchmarks:
// each library sends every work area through one allocation function, and
// SetAllocationHooks(allocate, release) in its namespace replaces malloc and free there
// (null restores them). A block is always released by the hook paired with the one that
// obtained it, so replace both only while the library holds no block.
#ifndef FIXREC_COMMON_ALLOCATION_HOOKS_H
#define FIXREC_COMMON_ALLOCATION_HOOKS_H

#include <cstddef>

namespace fixrec {

// Returns a block of at least bytes bytes (never 0), or null to refuse it.
using AllocateHook = void* (*)(size_t bytes);
// Takes back a non-null block that the paired AllocateHook returned.
using ReleaseHook = void (*)(void* block);

}  // namespace fixrec

#endif  // FIXREC_COMMON_ALLOCATION_HOOKS_H
