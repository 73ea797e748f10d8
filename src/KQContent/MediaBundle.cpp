/*
 * Slices a media bundle into its entries and picks which items to fetch ahead. entries() works
 * from the outside in: header, index, then the range of each entry, and each check must pass
 * before the bytes it covers are used. A failed check throws through corrupt(), so a partial list
 * is not returned.
 */
#include "KQContent/MediaBundle.h"

#include "Foundation/JsonRead.h"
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

} // namespace

std::vector<MediaEntry> MediaBundle::entries(const QByteArray &bundle) {
    if (bundle.size() < 4)
        corrupt(QStringLiteral("shorter than its header"));
    const auto *bytes = reinterpret_cast<const unsigned char *>(bundle.constData());
    // The bytes are read as unsigned and widened before shifting, so values above 127 do not turn
    // negative; bytes 0, 0, 1, 2 give 256 + 2 = 258.
    const quint64 indexLength = (quint64(bytes[0]) << 24) | (quint64(bytes[1]) << 16) |
                                (quint64(bytes[2]) << 8) | quint64(bytes[3]);
    const quint64 rest = quint64(bundle.size()) - 4;
    if (rest < indexLength)
        corrupt(QStringLiteral("index longer than the file"));

    nlohmann::json index;
    try {
        index = foundation::json::parse(
            std::string_view(bundle.constData() + 4, std::size_t(indexLength)));
    } catch (const foundation::json::ReadError &) {
        corrupt(QStringLiteral("index is not JSON"));
    }
    // Decode the whole index before slicing anything, ordered by path (UTF-8 byte order is
    // code point order); offsets and lengths are whole numbers that are not negative.
    std::map<std::string, std::vector<std::uint64_t>> ranges;
    try {
        ranges = foundation::json::read<decltype(ranges)>(index);
    } catch (const foundation::json::ReadError &e) {
        corrupt(QStringLiteral("index: %1").arg(QString::fromUtf8(e.what())));
    }
    for (const auto &[path, range] : ranges)
        if (range.size() != 2)
            corrupt(
                QStringLiteral("range of %1 is not two numbers").arg(QString::fromStdString(path)));

    const quint64 blobLength = rest - indexLength;
    const qsizetype blobStart = 4 + qsizetype(indexLength);
    std::vector<MediaEntry> out;
    out.reserve(ranges.size());
    for (const auto &[path, range] : ranges) {
        const quint64 offset = range[0];
        const quint64 length = range[1];
        // Testing the offset first keeps the subtraction from wrapping, whereas offset + length
        // could overflow. With a blob of 100 bytes, offset 90 allows a length of at most 10.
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
    // At 60 wpm this is 5 characters a second. With a budget of 300 seconds, two items of 1000
    // characters (200 seconds each) are taken at totals 0 and 200; a third finds 400 and is left
    // out.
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
