#pragma once
// Runs a few independent jobs on threads of their own.

#include <cstddef>
#include <functional>

namespace localdb {

// Calls job(0) .. job(count - 1), each but the first on a thread of its own, and returns when
// all are done. Jobs that get no thread run on the calling thread.
void runSideBySide(std::size_t count, const std::function<void(std::size_t)> &job);

} // namespace localdb
