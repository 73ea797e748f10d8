#include "Features/Stats/TitleOrder.h"

#include <algorithm>

namespace features::stats {

TitleOrder::TitleOrder(const QLocale &locale) : collator_(std::in_place, locale) {
    collator_->setCaseSensitivity(Qt::CaseInsensitive);
}

TitleOrder::TitleOrder() = default;

bool TitleOrder::before(std::uint32_t a, std::uint32_t b) const {
    return collator_ ? keys_[a].compare(keys_[b]) < 0 : titles_[a] < titles_[b];
}

std::vector<std::uint32_t> TitleOrder::ranks(const std::vector<const QString *> &titles) {
    std::vector<std::uint32_t> out;
    ranks(titles, out);
    return out;
}

void TitleOrder::ranks(const std::vector<const QString *> &titles,
                       std::vector<std::uint32_t> &out) {
    // Item tables replaced again and again would otherwise keep every old buffer.
    if (held_.size() >= 2 * titles_.size() + 4096) {
        byBuffer_.clear();
        held_.clear();
        last_.clear();
    }
    out.clear();
    out.reserve(titles.size());
    std::vector<Seen> &seen = seen_;
    seen.clear();
    seen.reserve(titles.size());
    std::size_t cursor = 0;
    for (const QString *title : titles) {
        out.push_back(idOf(*title, cursor));
        // Raw data is not held, so its address stands for nothing.
        if (title->data_ptr().isMutable())
            seen.push_back({{title->constData(), title->size()}, out.back()});
    }
    std::swap(last_, seen_);
    placeNewTitles();
    for (std::uint32_t &id : out)
        id = rank_[id];
}

std::uint32_t TitleOrder::idOf(const QString &title, std::size_t &cursor) {
    // Only a string that owns its buffer is known by it: raw data may change at one address.
    const bool owned = title.data_ptr().isMutable();
    const Buffer buffer{title.constData(), title.size()};
    if (owned) {
        // The next title of the last call, or the one after it when one title was left out.
        for (std::size_t at = cursor; at < std::min(cursor + 2, last_.size()); ++at)
            if (last_[at].buffer == buffer) {
                cursor = at + 1;
                return last_[at].id;
            }
        if (const auto it = byBuffer_.constFind(buffer); it != byBuffer_.constEnd())
            return *it;
    }
    std::uint32_t id = 0;
    if (const auto it = byText_.find(title); it != byText_.end()) {
        id = it->second;
    } else {
        id = std::uint32_t(titles_.size());
        titles_.push_back(title);
        if (collator_)
            keys_.push_back(collator_->sortKey(title));
        rank_.push_back(0);
        unplaced_.push_back(id);
        byText_.emplace(title, id);
    }
    if (owned) {
        byBuffer_.insert(buffer, id);
        held_.push_back(title);
    }
    return id;
}

void TitleOrder::placeNewTitles() {
    if (unplaced_.empty())
        return;
    const auto before = [this](std::uint32_t a, std::uint32_t b) { return this->before(a, b); };
    std::sort(unplaced_.begin(), unplaced_.end(), before);
    const auto placed = std::ptrdiff_t(order_.size());
    order_.insert(order_.end(), unplaced_.begin(), unplaced_.end());
    std::inplace_merge(order_.begin(), order_.begin() + placed, order_.end(), before);
    unplaced_.clear();
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        if (i > 0 && before(order_[i - 1], order_[i]))
            ++rank;
        rank_[order_[i]] = rank;
    }
}

} // namespace features::stats
