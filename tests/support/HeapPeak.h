#pragma once
// The most heap a piece of code holds at once, counted by this program's own operator new and
// delete (HeapPeak.cpp, linked into the programs that measure), so that a figure does not depend
// on the machine's load or the allocator's caches.

#include <cstdint>
#include <functional>

// Bytes held at the peak while `body` ran, beyond those held when it began.
int64_t HeapPeakOf(const std::function<void()>& body);
