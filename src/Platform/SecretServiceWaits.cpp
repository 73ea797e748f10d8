/*
 * Keeps each unanswered call under an id, from begin to end. A one-shot timer marks a call that
 * outlives the threshold, and waitingChanged fires only when a call is marked or a marked one
 * ends, so quick calls stay silent.
 */
#include "Platform/SecretServiceWaits.h"

#include <QTimer>

#include <algorithm>

namespace platform {

SecretServiceWaits &SecretServiceWaits::shared() {
    static auto *waits = new SecretServiceWaits; // lives to the end of the process
    return *waits;
}

quint64 SecretServiceWaits::begin(const QString &service) {
    const quint64 id = next_++;
    ++calls_;
    open_.insert(id, Call{service});
    QTimer::singleShot(kDialogAfterMs, this, [this, id] {
        auto it = open_.find(id);
        // Already ended; ids are not reused, so the timer cannot mark a later call.
        if (it == open_.end())
            return;
        it->long_ = true;
        emit waitingChanged();
    });
    return id;
}

void SecretServiceWaits::end(quint64 id) {
    const auto it = open_.constFind(id);
    if (it == open_.constEnd())
        return;
    const bool wasLong = it->long_;
    open_.erase(it);
    if (wasLong)
        emit waitingChanged();
}

QStringList SecretServiceWaits::waiting() const {
    std::vector<quint64> ids;
    for (auto it = open_.constBegin(); it != open_.constEnd(); ++it)
        if (it->long_)
            ids.push_back(it.key());
    // QHash keeps no order, but ids rise with each begin.
    std::sort(ids.begin(), ids.end());
    QStringList services;
    for (quint64 id : ids)
        if (!services.contains(open_.value(id).service))
            services << open_.value(id).service;
    return services;
}

} // namespace platform
