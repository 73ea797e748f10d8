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
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object())
            continue;
        const auto m = j.find("m");
        const auto self = j.find("self");
        if (m == j.end() || self == j.end() || !m->is_number_integer() ||
            !self->is_number_integer())
            continue;
        ++s.n;
        // long double holds every 64-bit integer exactly, so nothing overflows.
        const long double gap = m->get<long double>() + 1 - self->get<long double>();
        if (gap >= -1 && gap <= 1)
            ++s.close;
    }
    return s;
}

SelfRateSummary summarizeSelfRateFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return summarizeSelfRates(std::string_view(bytes.constData(), bytes.size()));
}

} // namespace app
