#pragma once
// The order of item titles as integer ranks: the A–Z order under one case-insensitive collator,
// or plain UTF-16 code-unit order.
//
// Making a collation key costs far more than comparing two, and comparing two keys costs far
// more than comparing two integers. Titles change rarely, so the distinct titles are sorted once
// with the collator and each gets a rank; a later sort of items compares ranks only. A title
// met for the first time is placed among the known ones, and the ranks are renumbered.

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace features::stats {

class TitleOrder {
public:
    // Collated under `locale`.
    explicit TitleOrder(const QLocale &locale);
    // Plain code-unit order, as QString's operator<.
    TitleOrder();

    // One rank per title, in the order given: the order puts `a` before `b` exactly when a's
    // rank is lower, and titles it holds equal share a rank.
    std::vector<std::uint32_t> ranks(const std::vector<const QString *> &titles);
    // The same into `out`, whose storage is reused.
    void ranks(const std::vector<const QString *> &titles, std::vector<std::uint32_t> &out);

    // The distinct titles known so far.
    std::size_t size() const { return titles_.size(); }

private:
    // Where a title's text sits. A shared buffer is copied before it is written to, so while a
    // copy of the string is held here, any string showing the same buffer has the same text: a
    // title is known by its address without reading it.
    struct Buffer {
        const QChar *data;
        qsizetype size;
        bool operator==(const Buffer &) const = default;
        friend std::size_t qHash(const Buffer &b, std::size_t seed = 0) noexcept {
            return qHashMulti(seed, b.data, b.size);
        }
    };

    struct Seen {
        Buffer buffer;
        std::uint32_t id;
    };

    std::uint32_t idOf(const QString &title, std::size_t &cursor);
    void placeNewTitles();

    bool before(std::uint32_t a, std::uint32_t b) const;

    std::optional<QCollator> collator_;   // none: plain order
    std::vector<QString> titles_;         // by id
    std::vector<QCollatorSortKey> keys_;  // by id, when collated
    std::vector<std::uint32_t> order_;    // the ids in collation order
    std::vector<std::uint32_t> rank_;     // by id
    std::vector<std::uint32_t> unplaced_; // ids not yet in `order_`
    std::unordered_map<QString, std::uint32_t> byText_;
    QHash<Buffer, std::uint32_t> byBuffer_;
    std::vector<QString> held_; // keeps each buffer of `byBuffer_` and `last_` alive
    // The held titles of the last call in its order: a list shown again comes mostly in the same
    // order, and reading this beside it touches far less memory than looking each title up.
    std::vector<Seen> last_;
    std::vector<Seen> seen_; // this call's, swapped with `last_` at its end
};

} // namespace features::stats
