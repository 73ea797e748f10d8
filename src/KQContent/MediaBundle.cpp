#include "KQContent/MediaBundle.h"

#include "KQContent/ContentError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>

namespace kqcontent {

namespace {

[[noreturn]] void corrupt(const QString &why) {
    throw ContentError(ContentError::Kind::CorruptFile,
                       QStringLiteral("corrupt media bundle: %1").arg(why));
}

// A non-negative JSON integer; anything else makes the bundle corrupt.
quint64 count(const nlohmann::json &value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < 0)
            corrupt(QStringLiteral("negative offset or length"));
        return static_cast<quint64>(v);
    }
    corrupt(QStringLiteral("index value is not an integer"));
}

} // namespace

std::vector<MediaEntry> MediaBundle::entries(const QByteArray &bundle) {
    if (bundle.size() < 4)
        corrupt(QStringLiteral("shorter than its header"));
    const auto *bytes = reinterpret_cast<const unsigned char *>(bundle.constData());
    const quint64 indexLength = (quint64(bytes[0]) << 24) | (quint64(bytes[1]) << 16) |
                                (quint64(bytes[2]) << 8) | quint64(bytes[3]);
    const quint64 rest = quint64(bundle.size()) - 4;
    if (rest < indexLength)
        corrupt(QStringLiteral("index longer than the file"));

    nlohmann::json index;
    try {
        index = nlohmann::json::parse(bundle.constBegin() + 4,
                                      bundle.constBegin() + 4 + qsizetype(indexLength));
    } catch (const nlohmann::json::exception &) {
        corrupt(QStringLiteral("index is not JSON"));
    }
    if (!index.is_object())
        corrupt(QStringLiteral("index is not an object"));

    // Decode the whole index before slicing anything, ordered by path (UTF-8 byte order is
    // code point order).
    std::map<std::string, std::pair<quint64, quint64>> ranges;
    for (const auto &[path, value] : index.items()) {
        if (!value.is_array() || value.size() != 2)
            corrupt(
                QStringLiteral("range of %1 is not two numbers").arg(QString::fromStdString(path)));
        ranges[path] = {count(value[0]), count(value[1])};
    }

    const quint64 blobLength = rest - indexLength;
    const qsizetype blobStart = 4 + qsizetype(indexLength);
    std::vector<MediaEntry> out;
    out.reserve(ranges.size());
    for (const auto &[path, range] : ranges) {
        const auto [offset, length] = range;
        if (offset > blobLength || length > blobLength - offset)
            corrupt(
                QStringLiteral("range of %1 outside the blob").arg(QString::fromStdString(path)));
        out.push_back({QString::fromStdString(path),
                       bundle.mid(blobStart + qsizetype(offset), qsizetype(length))});
    }
    return out;
}

QStringList Prefetcher::plan(const std::vector<PrefetchItem> &items, qint64 wpm, double seconds) {
    const double speed = wpm >= 11 ? double(wpm) : 10.0;
    const double charsPerSecond = speed * 5.0 / 60.0;
    QStringList ids;
    double total = 0;
    for (const auto &item : items) {
        if (seconds > total) {
            ids.append(item.id);
            total += double(item.chars) / charsPerSecond;
        }
    }
    return ids;
}

} // namespace kqcontent
