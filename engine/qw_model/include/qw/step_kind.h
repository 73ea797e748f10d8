#pragma once

// The kind of a study step. In boundary records it is written as its case name ("TypeEn");
// in the study configuration and in attempt records as "listen", "type_en", "type_vi",
// "type_bilingual", "quiz", "self_rate" (step_kind_text).

#include "qw/json_enum.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qw {

enum class StepKind : std::uint8_t { Listen, TypeEn, TypeVi, TypeBilingual, Quiz, SelfRate };

template <> struct EnumNames<StepKind> {
    static constexpr std::array<std::string_view, 6> names{"Listen",        "TypeEn", "TypeVi",
                                                           "TypeBilingual", "Quiz",   "SelfRate"};
};

constexpr std::array<std::string_view, 6> step_kind_texts{"listen",         "type_en", "type_vi",
                                                          "type_bilingual", "quiz",    "self_rate"};

constexpr std::string_view step_kind_text(StepKind k) {
    return step_kind_texts[static_cast<std::size_t>(k)];
}

constexpr std::optional<StepKind> step_kind_from_text(std::string_view s) {
    for (std::size_t i = 0; i < step_kind_texts.size(); ++i)
        if (step_kind_texts[i] == s)
            return static_cast<StepKind>(i);
    return std::nullopt;
}

// What a wrong quiz answer does: nothing, or insert one English retyping step at once.
// Written "None"/"InsertRetypeEn" in boundary records, "none"/"insert_retype_en" in the
// configuration (quiz_on_wrong_text).
enum class QuizOnWrong : std::uint8_t { None, InsertRetypeEn };

template <> struct EnumNames<QuizOnWrong> {
    static constexpr std::array<std::string_view, 2> names{"None", "InsertRetypeEn"};
};

constexpr std::array<std::string_view, 2> quiz_on_wrong_texts{"none", "insert_retype_en"};

constexpr std::string_view quiz_on_wrong_text(QuizOnWrong q) {
    return quiz_on_wrong_texts[static_cast<std::size_t>(q)];
}

} // namespace qw
