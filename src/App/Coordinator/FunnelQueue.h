#pragma once
// The telemetry queue: anonymous milestone records kept, newest 200, in "funnel-queue.json" in
// the data folder until they are sent. Sending comes with the telemetry service.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QString>

namespace app {

struct FunnelRecord {
    std::string id;
    std::string deviceHash; // JSON "device_hash"
    std::string event;
    std::string platform;
    std::string appVersion; // JSON "app_version"
    std::optional<std::map<std::string, std::string>> props;
    std::int64_t at = 0; // milliseconds since 1970

    bool operator==(const FunnelRecord &) const = default;
};

class FunnelQueue {
public:
    static constexpr std::size_t kLimit = 200;

    // Reads the queue file (none: an empty queue), keeping its newest kLimit records; a file
    // that is missing or does not decode gives an empty queue and stays as it is.
    FunnelQueue(std::string deviceID, std::string platform, std::string appVersion,
                std::optional<QString> queueFile);

    // Lower-case hex of the first 16 bytes of the id's SHA-256.
    static std::string hashDevice(const std::string &deviceID);

    // Queues one record and rewrites the file; a failed write is ignored.
    void track(const std::string &event, const std::map<std::string, std::string> &props,
               double nowMs);

    const std::vector<FunnelRecord> &queue() const { return queue_; }

private:
    void save() const;

    std::string deviceHash_;
    std::string platform_;
    std::string appVersion_;
    std::optional<QString> file_;
    std::vector<FunnelRecord> queue_;
};

} // namespace app
