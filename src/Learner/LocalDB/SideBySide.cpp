#include "Learner/LocalDB/SideBySide.h"

#include <system_error>
#include <thread>
#include <vector>

namespace localdb {

void runSideBySide(std::size_t count, const std::function<void(std::size_t)> &job) {
    std::vector<std::jthread> threads;
    std::size_t i = 1;
    try {
        for (; i < count; ++i)
            threads.emplace_back(job, i);
    } catch (const std::system_error &) {
        // No thread to be had: the rest runs here.
    }
    for (; i < count; ++i)
        job(i);
    if (count > 0)
        job(0);
}

} // namespace localdb
