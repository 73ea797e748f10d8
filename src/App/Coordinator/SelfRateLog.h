#pragma once
// The self-rating log "self-rate.jsonl": one JSON object a line, keys in sorted order, only ever
// appended to. Each line says how the learner rated an item against the memory the program had
// of it, so the summary can tell how often the two agree.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct SelfRateEntry {
    std::int64_t atMs = 0; // whole milliseconds since 1970
    double d = 0;          // the item's difficulty; 0 without a memory record
    std::int64_t errs = 0;
    std::int64_t hint = 0;
    std::int64_t m = 0; // the item's memory level; 0 without a memory record
    std::string ref;
    std::int64_t self = 0; // the learner's rating, 1..5
};

// The line of an entry with its line feed: {"at":..,"d":..,"errs":..,"hint":..,"m":..,"ref":..,
// "self":..}. None when the reference is not valid UTF-8.
std::optional<std::string> selfRateLine(const SelfRateEntry &entry);

// Appends the line to the file, creating it; never rewrites what is there. False (logged) when
// the line could not be written whole.
bool appendSelfRateLine(const QString &path, std::string_view line);

struct SelfRateSummary {
    long long n = 0;     // lines with an integer "m" and "self"
    long long close = 0; // of those, the ones where |m + 1 - self| <= 1
    bool operator==(const SelfRateSummary &) const = default;
    SelfRateSummary &operator+=(const SelfRateSummary &o) {
        n += o.n;
        close += o.close;
        return *this;
    }
    friend SelfRateSummary operator+(SelfRateSummary a, const SelfRateSummary &b) { return a += b; }
};

// Counts the log's text; lines that do not read are skipped.
SelfRateSummary summarizeSelfRates(std::string_view text);
// The summary of the file kept between calls: the log only grows, so a call reads only the lines
// added since the last one. A file that shrank, or whose counted text no longer ends as it did,
// is counted again whole; (0, 0) while the file cannot be read.
class SelfRateTally {
public:
    SelfRateSummary summarize(const QString &path);

private:
    static constexpr qsizetype kTail = 64;

    QString path_;
    qint64 counted_ = 0;      // bytes counted: whole lines, up to a line feed
    SelfRateSummary summary_; // of those bytes
    QByteArray tail_;         // their last bytes
};

} // namespace app
