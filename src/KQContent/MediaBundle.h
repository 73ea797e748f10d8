// Media bundles (all pictures and voice clips of one media id in one download) and the plan of
// what to fetch ahead of the learner.
//
// Bundle file: N (4 bytes, unsigned big-endian) | index (N bytes of JSON: {"path": [offset,
// length], ...}) | blob. Offsets count from the first byte of the blob.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace kqcontent {

struct MediaEntry {
    QString path;
    QByteArray data;
    bool operator==(const MediaEntry &) const = default;
};

struct MediaBundle {
    // The entries ordered by path. All or nothing: any malformation throws ContentError
    // (CorruptFile).
    static std::vector<MediaEntry> entries(const QByteArray &bundle);
};

struct PrefetchItem {
    QString id;
    qint64 chars = 0; // estimated characters to type
};

struct Prefetcher {
    // How far ahead the application fetches lesson files and media, in seconds of study.
    static constexpr double budgetSeconds = 300;

    // The ids, in order, taken while the study time before them stays under `seconds`: the
    // item that crosses the budget is taken, the ones after it are not. Speed floor 10 wpm;
    // a word counts as 5 characters.
    static QStringList plan(const std::vector<PrefetchItem> &items, qint64 wpm, double seconds);
};

} // namespace kqcontent
