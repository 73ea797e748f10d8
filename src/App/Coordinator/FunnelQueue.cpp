/*
 * Keeps a bounded list of records in memory and mirrors it to a JSON array on disk. The
 * constructor loads the array once; after that each track call appends at the back, trims the
 * front and rewrites the whole file, so the list stays in the order of tracking. Without a file
 * path the queue lives in memory only.
 */
#include "Coordinator/FunnelQueue.h"

#include <cmath>

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace app {

namespace {

// at() throws on a missing key and get() on a wrong type, so one bad record makes the constructor
// give up the whole file. Only props may be absent or null.
FunnelRecord recordFromJson(const nlohmann::json &j) {
    FunnelRecord r;
    r.id = j.at("id").get<std::string>();
    r.deviceHash = j.at("device_hash").get<std::string>();
    r.event = j.at("event").get<std::string>();
    r.platform = j.at("platform").get<std::string>();
    r.appVersion = j.at("app_version").get<std::string>();
    if (const auto props = j.find("props"); props != j.end() && !props->is_null())
        r.props = props->get<std::map<std::string, std::string>>();
    r.at = j.at("at").get<std::int64_t>();
    return r;
}

// ordered_json writes the keys in the order they are inserted here.
nlohmann::ordered_json toJson(const FunnelRecord &r) {
    nlohmann::ordered_json j;
    j["id"] = r.id;
    j["device_hash"] = r.deviceHash;
    j["event"] = r.event;
    j["platform"] = r.platform;
    j["app_version"] = r.appVersion;
    if (r.props)
        j["props"] = *r.props;
    j["at"] = r.at;
    return j;
}

} // namespace

FunnelQueue::FunnelQueue(std::string deviceID, std::string platform, std::string appVersion,
                         std::optional<QString> queueFile)
    : deviceHash_(hashDevice(deviceID)), platform_(std::move(platform)),
      appVersion_(std::move(appVersion)), file_(std::move(queueFile)) {
    if (!file_)
        return;
    QFile f(*file_);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    try {
        const auto j = nlohmann::json::parse(bytes.begin(), bytes.end());
        std::vector<FunnelRecord> records;
        for (const auto &item : j)
            records.push_back(recordFromJson(item));
        // The loop also walks an object's values and finds nothing in a null, so it can finish
        // without an array; the queue then stays empty.
        if (!j.is_array())
            return;
        // With 250 records in the file, drop is 50 and records 50 to 249 are kept. The subtraction
        // is guarded because the sizes are unsigned.
        const std::size_t drop = records.size() > kLimit ? records.size() - kLimit : 0;
        queue_.assign(std::make_move_iterator(records.begin() + static_cast<std::ptrdiff_t>(drop)),
                      std::make_move_iterator(records.end()));
    } catch (const std::exception &) {
        queue_.clear();
    }
}

std::string FunnelQueue::hashDevice(const std::string &deviceID) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(deviceID), QCryptographicHash::Sha256);
    // Sixteen bytes make 32 hex characters.
    return digest.left(16).toHex().toStdString();
}

void FunnelQueue::track(const std::string &event, const std::map<std::string, std::string> &props,
                        double nowMs) {
    FunnelRecord r;
    r.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    r.deviceHash = deviceHash_;
    r.event = event;
    r.platform = platform_;
    r.appVersion = appVersion_;
    if (!props.empty())
        r.props = props;
    // llround has no defined result for NaN or infinity, so those are stored as 0; 1500.6 becomes
    // 1501.
    r.at = std::isfinite(nowMs) ? std::llround(nowMs) : 0;
    queue_.push_back(std::move(r));
    if (queue_.size() > kLimit)
        queue_.erase(queue_.begin(),
                     queue_.begin() + static_cast<std::ptrdiff_t>(queue_.size() - kLimit));
    save();
}

void FunnelQueue::save() const {
    if (!file_)
        return;
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const auto &r : queue_)
        j.push_back(toJson(r));
    QSaveFile f(*file_);
    const std::string text = j.dump();
    // QSaveFile replaces the target only on commit, so a failed open or a short write leaves the
    // previous file in place.
    if (f.open(QIODevice::WriteOnly) &&
        f.write(text.data(), static_cast<qint64>(text.size())) == qint64(text.size()))
        f.commit();
}

} // namespace app
