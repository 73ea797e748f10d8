/*
 * Counts the heap bytes that records take and fills another 2 MiB whenever the filled lead shrinks
 * to 1 MiB or less.
 */
#include "Learner/LocalDB/HeapAhead.h"

#include "Foundation/HeapFill.h"

namespace localdb {

HeapAhead::HeapAhead() {
    foundation::keepHeapTop(kStretch);
}

HeapAhead::~HeapAhead() {
    foundation::keepHeapTop(0);
}

void HeapAhead::took(std::size_t bytes) {
    taken_ += bytes;
    if (taken_ + kStretch / 2 >= filled_)
        fill();
}

void HeapAhead::fill() {
    foundation::fillHeap(kStretch);
    filled_ = taken_ + kStretch;
}

} // namespace localdb
