#pragma once

// The two small level types used across the engine: the mastery stage of an item (0 never
// learnt, 1 to 5 the stages of growth) and the hint level of a step (0 none, 1 word lengths,
// 2 first letters, 3 whole text). In JSON both are plain numbers.
//
// The older hint scale 0 to 5 (kept in memory records) maps as: level 0,1,2,3 <-> stored
// 0,2,3,5; a stored v reads back as 3 when v >= 4, 2 when v == 3, 1 when v == 2, else 0.

#include "qw/json_reader.h"
#include "qw/json_writer.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>

namespace qw {

class MasteryStage {
public:
    static constexpr std::uint8_t max = 5;

    constexpr MasteryStage() = default;
    // Limits v to 0..5.
    constexpr explicit MasteryStage(std::int64_t v)
        : v_(static_cast<std::uint8_t>(v < 0     ? 0
                                       : v > max ? max
                                                 : v)) {}

    // 0..5, otherwise nothing.
    static constexpr std::optional<MasteryStage> try_from(std::int64_t v) {
        if (v < 0 || v > max)
            return std::nullopt;
        return MasteryStage(v);
    }
    // "mức thuộc ngoài 0..5: <v>"
    template <std::integral I> static std::string range_error(I v) {
        return "mức thuộc ngoài 0..5: " + std::to_string(v);
    }

    // From the counters of a memory record: 0 when n <= 0, 1 when m < 0, else m + 1 (at most 5).
    static constexpr MasteryStage from_legacy(std::int64_t n, std::int64_t m) {
        if (n <= 0)
            return MasteryStage();
        if (m < 0)
            return MasteryStage(1);
        return MasteryStage(m >= max ? max : m + 1);
    }

    constexpr std::uint8_t value() const { return v_; }
    // 1 for a never-learnt item, otherwise the stage itself.
    constexpr MasteryStage learned() const { return v_ == 0 ? MasteryStage(1) : *this; }
    // Memory level 0..4 of the stage.
    constexpr std::int32_t to_legacy_m() const { return learned().v_ - 1; }

    friend constexpr auto operator<=>(MasteryStage, MasteryStage) = default;

private:
    std::uint8_t v_ = 0;
};

class HintLevel {
public:
    static constexpr std::uint8_t max = 3;

    constexpr HintLevel() = default;
    // Limits v to 0..3.
    constexpr explicit HintLevel(std::int64_t v)
        : v_(static_cast<std::uint8_t>(v < 0     ? 0
                                       : v > max ? max
                                                 : v)) {}

    static constexpr std::optional<HintLevel> try_from(std::int64_t v) {
        if (v < 0 || v > max)
            return std::nullopt;
        return HintLevel(v);
    }
    // "mức gợi ý ngoài 0..3: <v>"
    template <std::integral I> static std::string range_error(I v) {
        return "mức gợi ý ngoài 0..3: " + std::to_string(v);
    }

    // From the older 0..5 scale.
    static constexpr HintLevel from_legacy(std::int64_t v) {
        return HintLevel(v >= 4 ? 3 : v == 3 ? 2 : v == 2 ? 1 : 0);
    }
    // To the older 0..5 scale: 0, 2, 3, 5.
    constexpr std::int32_t to_legacy() const {
        constexpr std::int32_t table[] = {0, 2, 3, 5};
        return table[v_];
    }

    constexpr std::uint8_t value() const { return v_; }

    friend constexpr auto operator<=>(HintLevel, HintLevel) = default;

private:
    std::uint8_t v_ = 0;
};

// The engine's name for HintLevel::from_legacy.
constexpr HintLevel next_hint_v2(std::int64_t legacy) {
    return HintLevel::from_legacy(legacy);
}

template <> struct JsonRead<MasteryStage> { static MasteryStage read(const JsonNode &node); };
template <> struct JsonWrite<MasteryStage> {
    static void write(JsonWriter &w, MasteryStage s) { w.write_uint(s.value()); }
};
template <> struct JsonRead<HintLevel> { static HintLevel read(const JsonNode &node); };
template <> struct JsonWrite<HintLevel> {
    static void write(JsonWriter &w, HintLevel h) { w.write_uint(h.value()); }
};

} // namespace qw
