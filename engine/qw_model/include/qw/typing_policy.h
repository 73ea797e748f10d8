#pragma once

// How a typing step checks keys: one entry of the configuration's "typingPolicies" map.
// The enumerations carry the texts the configuration document uses for them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qw {

// Language of the text typed in a step.
enum class Lang : std::uint8_t { En, Vi };

// What a wrong key does.
enum class OnWrongChar : std::uint8_t { BlockCursor, AdvanceMarkBad, ResetWord };

// When punctuation is filled in for the learner.
enum class AutoFill : std::uint8_t { Always, Never, BelowFullHint };

// Vietnamese input method used to compose letters and tones.
enum class ViMethod : std::uint8_t { Telex, Vni, WithoutTones };

struct TypingPolicy {
    Lang lang = Lang::En;
    OnWrongChar onWrongChar = OnWrongChar::BlockCursor;
    AutoFill autoFillPunctuation = AutoFill::BelowFullHint;
    bool caseSensitive = false;
    bool strictSpace = false;
    bool countWpm = true;
    bool recordMastery = true;
    std::optional<ViMethod> viMethod; // only meaningful when lang is Vi

    friend bool operator==(const TypingPolicy &, const TypingPolicy &) = default;
};

// Texts of the enumerations as the configuration document writes them.
constexpr std::string_view name(Lang v) {
    return v == Lang::Vi ? "vi" : "en";
}

constexpr std::string_view name(OnWrongChar v) {
    switch (v) {
    case OnWrongChar::AdvanceMarkBad:
        return "advance_mark_bad";
    case OnWrongChar::ResetWord:
        return "reset_word";
    default:
        return "block_cursor";
    }
}

constexpr std::string_view name(AutoFill v) {
    switch (v) {
    case AutoFill::Never:
        return "never";
    case AutoFill::BelowFullHint:
        return "below_full_hint";
    default:
        return "always";
    }
}

constexpr std::string_view name(ViMethod v) {
    switch (v) {
    case ViMethod::Vni:
        return "vni";
    case ViMethod::WithoutTones:
        return "without_tones";
    default:
        return "telex";
    }
}

// Reading a text back; an unknown text gives nothing (the reader reports it as an error).
constexpr std::optional<Lang> parse_lang(std::string_view s) {
    if (s == "en")
        return Lang::En;
    if (s == "vi")
        return Lang::Vi;
    return std::nullopt;
}

constexpr std::optional<OnWrongChar> parse_on_wrong_char(std::string_view s) {
    if (s == "block_cursor")
        return OnWrongChar::BlockCursor;
    if (s == "advance_mark_bad")
        return OnWrongChar::AdvanceMarkBad;
    if (s == "reset_word")
        return OnWrongChar::ResetWord;
    return std::nullopt;
}

constexpr std::optional<AutoFill> parse_auto_fill(std::string_view s) {
    if (s == "always")
        return AutoFill::Always;
    if (s == "never")
        return AutoFill::Never;
    if (s == "below_full_hint")
        return AutoFill::BelowFullHint;
    return std::nullopt;
}

// Also accepts the older spelling "withoutTones".
constexpr std::optional<ViMethod> parse_vi_method(std::string_view s) {
    if (s == "telex")
        return ViMethod::Telex;
    if (s == "vni")
        return ViMethod::Vni;
    if (s == "without_tones" || s == "withoutTones")
        return ViMethod::WithoutTones;
    return std::nullopt;
}

} // namespace qw
