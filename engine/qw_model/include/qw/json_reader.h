#pragma once

// Strict reading of engine documents.
//
// Parse once, then read records field by field:
//
//     JsonDocument doc = JsonDocument::parse(text);        // CoreError json on bad syntax
//     Stat s = doc.root().get<Stat>();
//
//     template <> struct JsonRead<Stat> {
//         static Stat read(const JsonNode& node) {
//             ObjectReader r(node);                          // fails unless an object
//             Stat s;
//             s.n = r.with_default<std::int32_t>("n", 0);    // missing: 0; null: error
//             s.low = r.optional<double>("low");             // missing or null: absent
//             s.h = r.with_default<std::vector<Seen>>("h", {});
//             return s;
//         }
//     };
//
// Rules, the same for every document:
// - a record key given twice is an error when the record reads it (checked per key);
// - a map (std::map<std::string, T>) keeps the last of repeated keys;
// - a value of the wrong type is an error; integer fields reject numbers written with a
//   fraction or exponent ("1.0", "1e2") and values outside the field's range;
// - keys a reader never asks for are ignored.
// Every failure throws CoreError json whose detail names the problem and where it is
// ("expected a string, found integer at $.h[0].at"). `JsonNode::reject` throws a detail
// verbatim, for errors whose text is fixed.
//
// JsonNode and ObjectReader are transient views into a JsonDocument: keep the document alive
// while reading and do not store nodes.

#include "qw/core_error.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qw {

using Json = nlohmann::json;

class JsonNode;

// Whether `text` is UTF-8 as the reader takes it inside strings: well formed, without surrogates
// or overlong forms. A plain text argument held to it reads back wherever it is written.
bool is_utf8(std::string_view text);

// Specialise with `static T read(const JsonNode&)` to make T readable.
template <class T> struct JsonRead;

class JsonDocument {
public:
    // Nesting deeper than this is rejected, so reading never exhausts the stack.
    static constexpr std::size_t max_depth = 512;

    // Parses UTF-8 JSON text. Bad syntax, invalid UTF-8, trailing text or too deep nesting
    // throw CoreError json.
    static JsonDocument parse(std::string_view text);

    JsonDocument(JsonDocument &&) = default;
    JsonDocument &operator=(JsonDocument &&) = default;
    JsonDocument(const JsonDocument &) = delete;
    JsonDocument &operator=(const JsonDocument &) = delete;

    JsonNode root() const;
    const Json &value() const { return root_; }

    // The keys that appeared more than once in `object`; nullptr when none did.
    const std::vector<std::string> *repeated_keys(const Json &object) const;
    // Throws CoreError json when any object of the document, at any depth, had a key given
    // twice: for documents read as a whole value rather than record by record.
    void reject_repeated_keys() const;

private:
    JsonDocument() = default;
    friend struct JsonDocumentBuilder;

    Json root_;
    // Keyed by the address of each object's key map, which stays put while the tree lives.
    std::unordered_map<const Json::object_t *, std::vector<std::string>> repeated_;
    // Values overwritten by a repeated key, kept so that their addresses are never reused.
    std::vector<Json> replaced_;
};

class JsonNode {
public:
    JsonNode(const JsonDocument &doc, const Json &value) : doc_(&doc), value_(&value) {}

    const Json &value() const { return *value_; }
    const JsonDocument &document() const { return *doc_; }
    bool is_null() const { return value_->is_null(); }

    // Where this node sits, as "$", "$.h[0]" or "$[\"w:a b\"]".
    std::string path() const;

    // Throws CoreError json "<message> at <path>".
    [[noreturn]] void fail(std::string_view message) const;
    // Throws CoreError json with `detail` as it stands.
    [[noreturn]] static void reject(std::string detail);
    // Throws "expected <what>, found <kind of this value> at <path>".
    [[noreturn]] void wrong_type(std::string_view what) const;

    template <class T> T get() const { return JsonRead<T>::read(*this); }

    JsonNode member(std::string_view key, const Json &value) const {
        return JsonNode(*this, key, value);
    }
    JsonNode element(std::size_t index, const Json &value) const {
        return JsonNode(*this, index, value);
    }

    // Calls f(JsonNode) for each element; fails unless an array.
    template <class F> void for_each_element(F &&f) const {
        if (!value_->is_array())
            wrong_type("an array");
        const auto &arr = value_->get_ref<const Json::array_t &>();
        for (std::size_t i = 0; i < arr.size(); ++i)
            f(element(i, arr[i]));
    }

    // Calls f(const std::string& key, JsonNode) for each member in key order; fails unless an
    // object. Repeated keys show once, with their last value.
    template <class F> void for_each_member(F &&f) const {
        if (!value_->is_object())
            wrong_type("an object");
        for (const auto &[key, v] : value_->get_ref<const Json::object_t &>())
            f(key, member(key, v));
    }

private:
    JsonNode(const JsonNode &parent, std::string_view key, const Json &value)
        : doc_(parent.doc_), value_(&value), parent_(&parent), key_(key), has_key_(true) {}
    JsonNode(const JsonNode &parent, std::size_t index, const Json &value)
        : doc_(parent.doc_), value_(&value), parent_(&parent), index_(index) {}

    void append_path(std::string &out) const;

    const JsonDocument *doc_;
    const Json *value_;
    const JsonNode *parent_ = nullptr;
    std::string_view key_;
    std::size_t index_ = 0;
    bool has_key_ = false;
};

// Reads the fields of one record.
class ObjectReader {
public:
    // Fails unless the node is an object.
    explicit ObjectReader(const JsonNode &node);

    // Fails when any key of the object is given twice, also one the reader never asks for.
    void reject_repeated_keys() const;

    // Missing or null: error.
    template <class T> T required(std::string_view key) const {
        const Json *v = find(key);
        if (v == nullptr)
            node_.fail("missing field \"" + std::string(key) + "\"");
        return node_.member(key, *v).get<T>();
    }

    // Missing or null: absent.
    template <class T> std::optional<T> optional(std::string_view key) const {
        const Json *v = find(key);
        if (v == nullptr || v->is_null())
            return std::nullopt;
        return node_.member(key, *v).get<T>();
    }

    // Missing: `fallback`. Null is a wrong type, as for a required field.
    template <class T> T with_default(std::string_view key, T fallback) const {
        const Json *v = find(key);
        if (v == nullptr)
            return fallback;
        return node_.member(key, *v).get<T>();
    }

    // Calls f(JsonNode) with the member when the key is present (null included); returns
    // whether it was present.
    template <class F> bool with_member(std::string_view key, F &&f) const {
        const Json *v = find(key);
        if (v == nullptr)
            return false;
        f(node_.member(key, *v));
        return true;
    }

    bool has(std::string_view key) const { return find(key) != nullptr; }
    const JsonNode &node() const { return node_; }

private:
    // The member's value, nullptr when missing; fails when the key was given twice.
    const Json *find(std::string_view key) const;

    JsonNode node_;
    const Json::object_t *object_;
    const std::vector<std::string> *repeated_;
};

// Parses `text` and reads its root as T.
template <class T> T read_json(std::string_view text) {
    JsonDocument doc = JsonDocument::parse(text);
    return doc.root().get<T>();
}

// ---- Built-in readers ----

template <> struct JsonRead<bool> {
    static bool read(const JsonNode &node) {
        if (!node.value().is_boolean())
            node.wrong_type("a boolean");
        return node.value().get<bool>();
    }
};

template <class I>
requires(std::integral<I> && !std::same_as<I, bool>) struct JsonRead<I> {
    static I read(const JsonNode &node) {
        const Json &v = node.value();
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
                return static_cast<I>(u);
        } else if (v.is_number_integer()) {
            auto s = v.get<std::int64_t>();
            if (std::in_range<I>(s))
                return static_cast<I>(s);
        } else {
            node.wrong_type("an integer");
        }
        node.fail("integer out of range");
    }
};

template <> struct JsonRead<double> {
    static double read(const JsonNode &node) {
        if (!node.value().is_number())
            node.wrong_type("a number");
        return node.value().get<double>();
    }
};

template <> struct JsonRead<float> {
    static float read(const JsonNode &node) {
        double d = JsonRead<double>::read(node);
        if (d > std::numeric_limits<float>::max() || d < -std::numeric_limits<float>::max())
            node.fail("number out of range");
        return static_cast<float>(d);
    }
};

template <> struct JsonRead<std::string> {
    static std::string read(const JsonNode &node) {
        if (!node.value().is_string())
            node.wrong_type("a string");
        return node.value().get_ref<const std::string &>();
    }
};

template <class T> struct JsonRead<std::vector<T>> {
    static std::vector<T> read(const JsonNode &node) {
        std::vector<T> out;
        if (node.value().is_array())
            out.reserve(node.value().size());
        node.for_each_element([&](const JsonNode &e) { out.push_back(e.get<T>()); });
        return out;
    }
};

template <class T> struct JsonRead<std::map<std::string, T, std::less<>>> {
    static std::map<std::string, T, std::less<>> read(const JsonNode &node) {
        std::map<std::string, T, std::less<>> out;
        node.for_each_member(
            [&](const std::string &key, const JsonNode &v) { out.emplace(key, v.get<T>()); });
        return out;
    }
};

template <class T> struct JsonRead<std::map<std::string, T>> {
    static std::map<std::string, T> read(const JsonNode &node) {
        std::map<std::string, T> out;
        node.for_each_member(
            [&](const std::string &key, const JsonNode &v) { out.emplace(key, v.get<T>()); });
        return out;
    }
};

// Any JSON value, copied as it stands (for documents kept as free-form values).
template <> struct JsonRead<Json> {
    static Json read(const JsonNode &node) { return node.value(); }
};

} // namespace qw
