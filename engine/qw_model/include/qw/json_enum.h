#pragma once

// Enumerations whose JSON form is the case name as a string ("TypeEn", "KeyClick").
//
//     template <> struct EnumNames<SfxKind> {
//         static constexpr std::array<std::string_view, 3> names{"KeyClick", "Correct", "Wrong"};
//     };
//
// The cases must be numbered 0, 1, 2, ... in the order of `names`. Reading an unknown name
// fails with CoreError json.

#include "qw/json_reader.h"
#include "qw/json_writer.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qw {

template <class E> struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::names.size();
};

template <NamedEnum E> constexpr std::string_view enum_name(E e) {
    auto i = static_cast<std::size_t>(e);
    return i < EnumNames<E>::names.size() ? EnumNames<E>::names[i] : std::string_view();
}

// Fails with "unknown case "<text>", expected one of <each of names>".
template <class Names>
[[noreturn]] void fail_unknown_case(const JsonNode &node, std::string_view text,
                                    const Names &names) {
    std::string msg = "unknown case \"" + std::string(text) + "\", expected one of";
    for (std::string_view n : names) {
        msg += ' ';
        msg += n;
    }
    node.fail(msg);
}

// A string that must be one of `names`, where names[i] spells case i.
template <class E, std::size_t N>
E read_enum_text(const JsonNode &node, const std::array<std::string_view, N> &names) {
    if (!node.value().is_string())
        node.wrong_type("a string");
    const auto &s = node.value().template get_ref<const std::string &>();
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == s)
            return static_cast<E>(i);
    fail_unknown_case(node, s, names);
}

template <NamedEnum E> struct JsonRead<E> {
    static E read(const JsonNode &node) { return read_enum_text<E>(node, EnumNames<E>::names); }
};

template <NamedEnum E> struct JsonWrite<E> {
    static void write(JsonWriter &w, E e) { w.write_string(enum_name(e)); }
};

} // namespace qw
