#include "App/Coordinator/SelfRateLog.h"
#include "Foundation/PrivateFiles.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace app {

std::optional<std::string> selfRateLine(const SelfRateEntry &e) {
    // A plain json object keeps its keys sorted, which is the log's order.
    nlohmann::json j;
    j["at"] = e.atMs;
    if (e.d == 0)
        j["d"] = 0;
    else
        j["d"] = e.d;
    j["errs"] = e.errs;
    j["hint"] = e.hint;
    j["m"] = e.m;
    j["ref"] = e.ref;
    j["self"] = e.self;
    try {
        return j.dump() + "\n";
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

bool appendSelfRateLine(const QString &path, std::string_view line) {
    // Append mode writes at the end whatever else wrote there, and never truncates.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning("self-rate: \"%s\" does not open (%s); the rating is not logged",
                 qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    foundation::makePrivate(file);
    const qint64 written = file.write(line.data(), static_cast<qint64>(line.size()));
    const bool flushed = file.flush();
    file.close();
    if (written != static_cast<qint64>(line.size()) || !flushed) {
        qWarning("self-rate: writing to \"%s\" failed (%s); the rating is not logged",
                 qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

namespace {

// Reads one line for the summary without building its tree: the integers "m" and "self" of a
// top-level object, the last of a repeated key winning as in a parsed object.
class RateLine : public nlohmann::json_sax<nlohmann::json> {
public:
    std::optional<long double> m, self;
    bool object = false;

    bool null() override { return scalar(std::nullopt); }
    bool boolean(bool) override { return scalar(std::nullopt); }
    bool number_integer(number_integer_t v) override { return scalar(static_cast<long double>(v)); }
    bool number_unsigned(number_unsigned_t v) override {
        return scalar(static_cast<long double>(v));
    }
    bool number_float(number_float_t, const string_t &) override { return scalar(std::nullopt); }
    bool string(string_t &) override { return scalar(std::nullopt); }
    bool binary(binary_t &) override { return scalar(std::nullopt); }
    bool start_object(std::size_t) override {
        if (depth_ == 0)
            object = true;
        else
            assign(std::nullopt);
        ++depth_;
        return true;
    }
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override {
        if (depth_ == 0)
            return false; // not an object: the line does not count
        assign(std::nullopt);
        ++depth_;
        return true;
    }
    bool end_array() override { return --depth_, true; }
    bool key(string_t &k) override {
        if (depth_ == 1)
            key_ = k == "m" ? Key::m : k == "self" ? Key::self : Key::other;
        return true;
    }
    bool parse_error(std::size_t, const std::string &,
                     const nlohmann::detail::exception &) override {
        return false;
    }

private:
    enum class Key { other, m, self };

    bool scalar(std::optional<long double> v) {
        if (depth_ == 0)
            return false;
        assign(v);
        return true;
    }
    void assign(std::optional<long double> v) {
        if (depth_ != 1)
            return;
        if (key_ == Key::m)
            m = v;
        else if (key_ == Key::self)
            self = v;
    }

    int depth_ = 0;
    Key key_ = Key::other;
};

} // namespace

SelfRateSummary summarizeSelfRates(std::string_view text) {
    SelfRateSummary s;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        RateLine rate;
        if (!nlohmann::json::sax_parse(line, &rate) || !rate.object || !rate.m || !rate.self)
            continue;
        ++s.n;
        // long double holds every 64-bit integer exactly, so nothing overflows.
        const long double gap = *rate.m + 1 - *rate.self;
        if (gap >= -1 && gap <= 1)
            ++s.close;
    }
    return s;
}

SelfRateSummary SelfRateTally::summarize(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *this = SelfRateTally{};
        return {};
    }
    // What was counted must still be there, unchanged at its end; else the file is read again.
    bool same = path == path_ && counted_ <= file.size();
    if (same && counted_ > 0)
        same = file.seek(counted_ - tail_.size()) && file.read(tail_.size()) == tail_;
    if (!same) {
        *this = SelfRateTally{};
        path_ = path;
        file.seek(0);
    }
    const QByteArray added = file.readAll();
    // Only whole lines are kept counted: the last line may still be being written.
    const qsizetype whole = added.lastIndexOf('\n') + 1;
    summary_ += summarizeSelfRates(std::string_view(added.constData(), std::size_t(whole)));
    counted_ += whole;
    tail_ = (tail_ + added.left(whole)).right(kTail);
    return summary_ + summarizeSelfRates(std::string_view(added.constData() + whole,
                                                          std::size_t(added.size() - whole)));
}

} // namespace app
