/*
 * Keeps the planned requests in a list sorted by time and posts them when they fall due.
 * `schedule`, `remove` and `add` change the list and then call `arm`, which waits for its first
 * entry. Both timers lead to `postDue`, which compares the list with the clock, posts what is due
 * and arms again. The "later" action feeds a new request back in through `add`.
 */
#include "KQProgress/Reminders.h"

#include "Localization/Localization.h"

#include <algorithm>

namespace kqprogress {

namespace {

QString label(std::string_view key) {
    return QString::fromStdString(l10n::tr(key));
}

} // namespace

Reminders::Reminders(platformnotify::NotificationCenter *center, foundation::Clock clock,
                     std::shared_ptr<foundation::Scheduler> scheduler, QTimeZone zone,
                     QObject *parent)
    : QObject(parent), center_(center), clock_(std::move(clock)), scheduler_(std::move(scheduler)),
      zone_(std::move(zone)) {
    if (!clock_)
        clock_ = foundation::systemClock();
    if (!scheduler_)
        scheduler_ = foundation::eventLoopScheduler();
    if (center_)
        connect(center_, &platformnotify::NotificationCenter::activated, this,
                &Reminders::onActivated);
}

Reminders::~Reminders() = default;

QDateTime Reminders::now() const {
    return QDateTime::fromMSecsSinceEpoch(qint64(clock_()), zone_);
}

bool Reminders::available() const {
    return center_ && center_->available();
}

void Reminders::schedule(const ReminderPrefs &prefs, const ReminderFacts &facts) {
    if (!prefs.remind)
        return;
    // Kept for `onActivated`, which builds the "later" texts from them when no source is set.
    lastPrefs_ = prefs;
    lastFacts_ = facts;
    pending_ = reminders::plan(prefs, facts, now());
    arm();
}

void Reminders::remove(const QStringList &ids) {
    std::erase_if(pending_, [&](const ReminderRequest &r) { return ids.contains(r.id); });
    if (center_)
        center_->withdraw(ids);
    arm();
}

void Reminders::add(ReminderRequest request) {
    // One request per id: pressing "later" again moves the pending "remind-later" instead of
    // adding a second.
    std::erase_if(pending_, [&](const ReminderRequest &r) { return r.id == request.id; });
    // Inserting behind entries of the same time keeps the list sorted, which `arm` and `postDue`
    // need because they look only at the front.
    const auto at =
        std::upper_bound(pending_.begin(), pending_.end(), request.at,
                         [](const QDateTime &t, const ReminderRequest &r) { return t < r.at; });
    pending_.insert(at, std::move(request));
    arm();
}

void Reminders::arm() {
    next_.reset();
    wallCheck_.reset();
    if (pending_.empty())
        return;
    // In milliseconds; a request already past gives 0 rather than a negative delay.
    const double delay = std::max(0.0, double(pending_.front().at.toMSecsSinceEpoch()) - clock_());
    next_ = scheduler_->schedule(delay, [this] { postDue(); });
    wallCheck_ = scheduler_->schedule(kWallCheckMs, [this] { postDue(); });
}

void Reminders::postDue() {
    const QDateTime at = now();
    std::vector<ReminderRequest> due;
    // Several can be due at once, for example after a sleep of some days. They leave the list
    // before the first post, so none is posted twice.
    while (!pending_.empty() && pending_.front().at <= at) {
        due.push_back(std::move(pending_.front()));
        pending_.erase(pending_.begin());
    }
    if (center_) {
        const QList<std::pair<QString, QString>> actions{
            {QStringLiteral("learn"), label("Học ngay")},
            {QStringLiteral("later"), label("Nhắc sau 1 giờ")}};
        for (const ReminderRequest &r : due)
            center_->post({r.id, r.title, r.body, actions, QString::fromLatin1(kCategory)});
    }
    arm();
}

void Reminders::onActivated(const QString &id, const QString &action) {
    // The notification centre may report activations of other notifications too; only the reminder
    // ids are answered.
    if (!reminders::ids().contains(id))
        return;
    if (action == QLatin1String("later")) {
        // The source is asked at the click, so the texts can name figures newer than those of the
        // last plan.
        auto [prefs, facts] = source_ ? source_() : std::pair{lastPrefs_, lastFacts_};
        add(reminders::later(prefs, facts, now()));
    } else if (action == QLatin1String("learn") ||
               action == QLatin1String(platformnotify::kDefaultAction)) {
        emit learnRequested();
    }
}

} // namespace kqprogress
