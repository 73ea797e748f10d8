#pragma once

// The seven skills (kinds of lesson) and the review focus of a review session.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace apptypes {

class Skill {
public:
    enum Value { vocab, grammar, writing, reading, listening, speaking, prompt };

    constexpr Skill(Value v) : value_(v) {}
    constexpr Value value() const { return value_; }
    // The case name: "vocab", "grammar", ...
    std::string_view rawValue() const;
    // Matches the seven raw values exactly (case-sensitive).
    static std::optional<Skill> fromRaw(std::string_view raw);

    // Only the vocabulary title is looked up; the English titles stay as they are.
    std::string title() const;
    // Looked up in the interface language.
    std::string blurb() const;
    // Hint levels (0 to 5) of the successive rounds of a lesson that starts at `start`.
    std::vector<int> rounds(int start) const;

    static constexpr std::array<Value, 7> allCases{vocab,     grammar,  writing, reading,
                                                   listening, speaking, prompt};

    constexpr bool operator==(const Skill &) const = default;
    constexpr auto operator<=>(const Skill &) const = default;

private:
    Value value_;
};

// JSON form: the raw value; any other text throws masteryv2::JsonReadError.
void to_json(nlohmann::ordered_json &j, const Skill &s);
Skill skillFromJson(const nlohmann::json &j);

class ReviewFocus {
public:
    enum Value { due, weak, growing, all };

    constexpr ReviewFocus(Value v) : value_(v) {}
    constexpr Value value() const { return value_; }
    std::string_view rawValue() const;
    static std::optional<ReviewFocus> fromRaw(std::string_view raw);

    // Both looked up in the interface language.
    std::string title() const;
    std::string detail() const;

    static constexpr std::array<Value, 4> allCases{due, weak, growing, all};

    constexpr bool operator==(const ReviewFocus &) const = default;

private:
    Value value_;
};

} // namespace apptypes

template <> struct std::hash<apptypes::Skill> {
    size_t operator()(const apptypes::Skill &s) const noexcept {
        return std::hash<int>()(s.value());
    }
};
