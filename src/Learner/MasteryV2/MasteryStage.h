#pragma once

// The six garden stages of an item's mastery, from an item not met yet to a tree bearing fruit.

#include <array>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace kqtyping {
struct Stat;
}

namespace masteryv2 {

class MasteryStage {
public:
    enum Value : int { unseen = 0, seed = 1, sprout = 2, sapling = 3, tree = 4, fruit = 5 };

    constexpr MasteryStage(Value v) : value_(v) {}
    constexpr Value value() const { return value_; }
    constexpr int rawValue() const { return value_; }
    constexpr int id() const { return value_; }

    // Looked up in the interface language at each call.
    std::string name() const;
    // The item memory level (`Stat.m`) matching the stage.
    int internalMemoryLevel() const;
    // The default hint level (0 to 3) at the stage.
    int defaultHintV2() const;

    // 0 to 5; nothing for any other integer.
    static std::optional<MasteryStage> fromRaw(long long raw);
    // A stage set by hand wins (clamped to seed..fruit); else the memory record decides: no record
    // or no sighting is unseen, otherwise the stage after its memory level, clamped to seed..fruit.
    static MasteryStage from(const kqtyping::Stat *stat, std::optional<long long> manualOverride);

    static constexpr std::array<Value, 6> allCases{unseen, seed, sprout, sapling, tree, fruit};
    static constexpr std::array<Value, 5> learnedCases{seed, sprout, sapling, tree, fruit};

    constexpr bool operator==(const MasteryStage &) const = default;
    constexpr auto operator<=>(const MasteryStage &) const = default;

private:
    Value value_;
};

// JSON form: the raw value as a number.
void to_json(nlohmann::ordered_json &j, const MasteryStage &s);

} // namespace masteryv2
