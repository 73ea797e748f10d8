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
#include <optional>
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

template <NamedEnum E> constexpr std::optional<E> enum_from_name(std::string_view name) {
    const auto &names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<E>(i);
    return std::nullopt;
}

template <NamedEnum E> struct JsonRead<E> {
    static E read(const JsonNode &node) {
        if (!node.value().is_string())
            node.wrong_type("a string");
        const auto &s = node.value().template get_ref<const std::string &>();
        if (auto e = enum_from_name<E>(s))
            return *e;
        std::string msg = "unknown case \"" + s + "\", expected one of";
        for (auto n : EnumNames<E>::names) {
            msg += ' ';
            msg += n;
        }
        node.fail(msg);
    }
};

template <NamedEnum E> struct JsonWrite<E> {
    static void write(JsonWriter &w, E e) { w.write_string(enum_name(e)); }
};

} // namespace qw
