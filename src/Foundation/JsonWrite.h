#pragma once
// Writing the application's JSON records from the same `jsonFields` list that reads them (see
// Foundation/JsonRead.h): members in the order of the list (with nlohmann::ordered_json), required
// ones always, an empty std::optional member left out, an enumeration as its name in the table.

#include "Foundation/JsonRead.h"

namespace foundation::json {

template <class J = Json, class T> J write(const T &value);

template <class J = Json> class FieldWriter {
public:
    explicit FieldWriter(J &object) : object_(object) { object_ = J::object(); }

    template <class T> void required(std::string_view key, const T &member) {
        object_[std::string(key)] = write<J>(member);
    }
    template <class E, std::size_t N>
    void required(std::string_view key, const E &member, const Cases<E, N> &table) {
        object_[std::string(key)] = std::string(enumName(member, table));
    }

    template <class T> void optional(std::string_view key, const T &member) {
        if constexpr (detail::IsOptional<T>::value) {
            if (!member)
                return;
        }
        required(key, member);
    }
    template <class E, std::size_t N>
    void optional(std::string_view key, const E &member, const Cases<E, N> &table) {
        required(key, member, table);
    }
    template <class E, std::size_t N>
    void optional(std::string_view key, const std::optional<E> &member, const Cases<E, N> &table) {
        if (member)
            required(key, *member, table);
    }

private:
    J &object_;
};

template <class J, class T> J write(const T &value) {
    if constexpr (std::same_as<T, QString>) {
        return value.toStdString();
    } else if constexpr (detail::IsOptional<T>::value) {
        return value ? write<J>(*value) : J(nullptr);
    } else if constexpr (detail::IsVector<T>::value) {
        J items = J::array();
        for (const auto &item : value)
            items.push_back(write<J>(item));
        return items;
    } else if constexpr (detail::IsMap<T>::value) {
        J items = J::object();
        for (const auto &[key, item] : value) {
            if constexpr (std::same_as<std::decay_t<decltype(key)>, QString>)
                items[key.toStdString()] = write<J>(item);
            else
                items[key] = write<J>(item);
        }
        return items;
    } else if constexpr (detail::Record<T>) {
        J out;
        FieldWriter<J> writer(out);
        // The writer only reads the members; one list serves both directions.
        jsonFields(writer, const_cast<T &>(value));
        return out;
    } else {
        return J(value);
    }
}

} // namespace foundation::json
