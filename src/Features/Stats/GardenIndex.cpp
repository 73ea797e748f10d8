/*
 * Copies the item table into one list and ranks its titles, then answers searches by ref. The
 * constructor settles the entries and plain ranks for good, so they are read without a lock. Only
 * the A–Z ranks come later, on request and per language, under alphaMutex_.
 */
#include "Features/Stats/GardenIndex.h"

#include <QLocale>

#include <algorithm>
#include <bit>
#include <numeric>

#include "App/Queries/Review.h"
#include "Features/Stats/TitleOrder.h"
#include "Localization/Localization.h"

namespace features::stats {

namespace {

// The A–Z ranks of titles under `language`: one order kept for the run, so the collation keys
// of titles already met are made once, and made anew when the language changes.
std::vector<std::uint32_t> collatedRanks(const std::vector<const QString *> &titles,
                                         const std::string &language) {
    static std::mutex mutex;
    static std::string orderLanguage;
    static std::optional<TitleOrder> order;
    // The order is shared by all indexes and threads, so the lock also covers the ranking itself.
    const std::lock_guard lock(mutex);
    if (!order || orderLanguage != language) {
        orderLanguage = language;
        order.emplace(QLocale(QString::fromStdString(language)));
    }
    return order->ranks(titles);
}

} // namespace

GardenIndex::GardenIndex(const appqueries::StudyData &data) : table_(&data.items) {
    entries_.reserve(data.items.size());
    // lowerBound searches this list by halves, so it relies on the table giving its items in ref
    // order.
    for (const auto &[ref, item] : data.items)
        entries_.push_back({ref, appqueries::skillOf(data, ref), 0, item.en, item.vi});
    // Plain ranks: equal titles share one, so the position decides between them.
    std::vector<std::uint32_t> order(entries_.size());
    std::iota(order.begin(), order.end(), 0u);
    // Sorts positions rather than entries, which must stay in ref order.
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return entries_[a].title < entries_[b].title;
    });
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Titles a, a, b get ranks 0, 0, 1.
        if (i > 0 && entries_[order[i - 1]].title < entries_[order[i]].title)
            ++rank;
        entries_[order[i]].plainRank = rank;
    }
    // A highest rank of 5 needs 3 bits; a lone title or none needs 0.
    plainBits_ = std::bit_width(rank);
}

std::shared_ptr<const GardenIndex> GardenIndex::make(const appqueries::StudyData &data) {
    return std::make_shared<const GardenIndex>(data);
}

std::size_t GardenIndex::lowerBound(std::string_view ref, std::size_t from) const {
    const std::size_t n = entries_.size();
    // Nothing before `from` is looked at, so a caller walking forward must ask for refs in rising
    // order.
    if (from >= n || entries_[from].ref >= ref)
        return std::min(from, n);
    // entries_[from] < ref: double the step until an entry is not less, then search between.
    std::size_t low = from + 1;
    std::size_t step = 1;
    // From 0 this probes 1, 2, 4, 8; for a ref at 6 it stops at 8 and the search covers 5 to 7.
    while (low < n && entries_[low].ref < ref) {
        from = low;
        low += step;
        step *= 2;
    }
    const auto begin = entries_.begin() + std::ptrdiff_t(from + 1);
    const auto end = entries_.begin() + std::ptrdiff_t(std::min(low, n));
    return std::size_t(
        std::lower_bound(begin, end, ref,
                         [](const Entry &e, std::string_view r) { return e.ref < r; }) -
        entries_.begin());
}

const GardenIndex::Entry *GardenIndex::find(std::string_view ref) const {
    const std::size_t at = lowerBound(ref);
    return at < entries_.size() && entries_[at].ref == ref ? &entries_[at] : nullptr;
}

// Callers share ownership, so ranks in use survive a language change that replaces alpha_.
std::shared_ptr<const GardenIndex::Ranks> GardenIndex::alphaRanks() const {
    const std::string language = l10n::language();
    const std::lock_guard lock(alphaMutex_);
    if (!alpha_ || alphaLanguage_ != language) {
        std::vector<const QString *> titles;
        titles.reserve(entries_.size());
        for (const Entry &e : entries_)
            titles.push_back(&e.title);
        auto ranks = std::make_shared<Ranks>();
        ranks->rank = collatedRanks(titles, language);
        for (std::uint32_t r : ranks->rank)
            ranks->bits = std::max(ranks->bits, int(std::bit_width(r)));
        alpha_ = std::move(ranks);
        alphaLanguage_ = language;
    }
    return alpha_;
}

} // namespace features::stats
