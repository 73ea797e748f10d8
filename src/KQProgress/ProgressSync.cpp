#include "KQProgress/ProgressSync.h"

namespace kqprogress {

QThreadPool &syncWorker() {
    // Never destroyed: its idle thread ends with the process, not in the static teardown where
    // what a task would report to may be gone already.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(60'000);
        return p;
    }();
    return *pool;
}

} // namespace kqprogress
