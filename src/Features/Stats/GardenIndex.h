#pragma once
// The item table as the word garden reads it: per known item its ref, texts, skill and the rank
// of its title, in ref order, in one contiguous list. Made once per item table (the statistics
// page makes it again when the items change) and shared, read-only, by the plant lists made
// from it, whose plants refer to its texts instead of copying them. A refresh then walks the
// learner's memory beside this list, and its sort compares integers only.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Queries/StudyData.h"
#include "Learner/AppTypes/Skill.h"

namespace features::stats {

class GardenIndex {
public:
    struct Entry {
        std::string ref;
        std::optional<apptypes::Skill> skill; // none: no skill (a word record, an unknown prefix)
        std::uint32_t plainRank = 0;          // the title's place in plain code-unit order
        QString title;                        // English
        QString meaning;                      // Vietnamese
    };

    // Reads every item of `data.items` and the skill of each (which may read the catalogs).
    explicit GardenIndex(const appqueries::StudyData &data);
    static std::shared_ptr<const GardenIndex> make(const appqueries::StudyData &data);

    const std::vector<Entry> &entries() const { return entries_; }
    // The position of the first entry whose ref is not less than `ref`, searched from `from`
    // onwards (gallops, so a walk in ref order costs little even over a much larger table).
    std::size_t lowerBound(std::string_view ref, std::size_t from = 0) const;
    // The entry of `ref`, or null.
    const Entry *find(std::string_view ref) const;

    // Title ranks below 2^bits.
    struct Ranks {
        std::vector<std::uint32_t> rank; // by entry position
        int bits = 0;
    };
    // The A–Z rank of each entry's title under the interface language's case-insensitive
    // collator: titles it holds equal share a rank. Made on first use and again when the
    // language changes.
    std::shared_ptr<const Ranks> alphaRanks() const;
    // Bits that hold every plain rank.
    int plainRankBits() const { return plainBits_; }

    // Made from this very table when it held as many items: a guard against a table the owner
    // forgot to report changed, not a proof that it did not change.
    bool madeFrom(const appqueries::ItemTable &items) const {
        return &items == table_ && items.size() == entries_.size();
    }

private:
    std::vector<Entry> entries_;
    const appqueries::ItemTable *table_;
    int plainBits_ = 0;

    mutable std::mutex alphaMutex_;
    mutable std::string alphaLanguage_;
    mutable std::shared_ptr<const Ranks> alpha_;
};

} // namespace features::stats
