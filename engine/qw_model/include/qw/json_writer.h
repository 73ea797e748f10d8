#pragma once

// The engine's canonical JSON writer. Every JSON text the engine produces goes through it,
// because fingerprints and the attempt-log merge compare texts byte for byte:
// - compact: no spaces or new lines;
// - record keys in the order the writer is given them (declaration order), map keys in
//   ascending byte order;
// - strings escape only '"', '\' and control characters (\b \f \n \r \t, others \u00xx);
// - doubles in their shortest round-trip digits, plain with ".0" on whole values
//   (180.0, 0.85, 87401300.0, 0.00001), in exponent form beyond 16 integer digits or below
//   10^-5 (1e16, 1e-6, 1.5e-7); floats likewise from their own digits, plain up to 13 integer
//   digits and down to 10^-6;
// - NaN and infinities have no JSON form: writing one throws std::domain_error, an internal
//   error of the caller (the records keep their numbers finite), never a document with null.
//
// Usage:
//
//     template <> struct JsonWrite<Seen> {
//         static void write(JsonWriter& w, const Seen& s) {
//             w.begin_object();
//             w.field("at", s.at);
//             w.optional_field("ms", s.ms);       // left out when absent, never null
//             w.end_object();
//         }
//     };
//     std::string text = to_json_text(seen);

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

class JsonWriter;

// Specialise with `static void write(JsonWriter&, const T&)` to make T writable.
template <class T> struct JsonWrite;

// Appends the canonical text of a double / of a float (see above); std::domain_error when it
// is not finite.
void append_json_double(std::string &out, double v);
void append_json_float(std::string &out, float v);
// Appends a quoted, escaped JSON string.
void append_json_string(std::string &out, std::string_view s);

std::string format_json_double(double v);

class JsonWriter {
public:
    void write_null();
    void write_bool(bool v);
    void write_int(std::int64_t v);
    void write_uint(std::uint64_t v);
    void write_double(double v);
    void write_float(float v);
    void write_string(std::string_view v);

    void begin_object();
    void key(std::string_view k);
    void end_object();
    void begin_array();
    void end_array();

    template <class T> void write(const T &v) { JsonWrite<T>::write(*this, v); }

    template <class T> void field(std::string_view k, const T &v) {
        key(k);
        write(v);
    }
    // Writes the field only when the value is present.
    template <class T> void optional_field(std::string_view k, const std::optional<T> &v) {
        if (v) {
            key(k);
            write(*v);
        }
    }

    const std::string &text() const { return out_; }
    std::string take() { return std::move(out_); }
    void reserve(std::size_t n) { out_.reserve(n); }

private:
    void separate() {
        if (need_comma_)
            out_ += ',';
    }

    std::string out_;
    bool need_comma_ = false;
};

template <class T> std::string to_json_text(const T &v) {
    JsonWriter w;
    w.write(v);
    return w.take();
}

// ---- Built-in writers ----

template <> struct JsonWrite<bool> {
    static void write(JsonWriter &w, bool v) { w.write_bool(v); }
};

template <class I>
requires(std::signed_integral<I> && !std::same_as<I, bool>) struct JsonWrite<I> {
    static void write(JsonWriter &w, I v) { w.write_int(v); }
};

template <class I>
requires(std::unsigned_integral<I> && !std::same_as<I, bool>) struct JsonWrite<I> {
    static void write(JsonWriter &w, I v) { w.write_uint(v); }
};

template <> struct JsonWrite<double> {
    static void write(JsonWriter &w, double v) { w.write_double(v); }
};

template <> struct JsonWrite<float> {
    static void write(JsonWriter &w, float v) { w.write_float(v); }
};

template <> struct JsonWrite<std::string> {
    static void write(JsonWriter &w, const std::string &v) { w.write_string(v); }
};

// String literals: w.field("kind", "normal").
template <std::size_t N> struct JsonWrite<char[N]> {
    static void write(JsonWriter &w, const char (&v)[N]) { w.write_string(std::string_view(v)); }
};

template <> struct JsonWrite<std::string_view> {
    static void write(JsonWriter &w, std::string_view v) { w.write_string(v); }
};

template <class T> struct JsonWrite<std::vector<T>> {
    static void write(JsonWriter &w, const std::vector<T> &v) {
        w.begin_array();
        for (const auto &e : v)
            w.write(e);
        w.end_array();
    }
};

// std::map orders std::string keys bytewise, which is the canonical map order.
template <class T, class Cmp> struct JsonWrite<std::map<std::string, T, Cmp>> {
    static void write(JsonWriter &w, const std::map<std::string, T, Cmp> &m) {
        w.begin_object();
        for (const auto &[k, v] : m)
            w.field(k, v);
        w.end_object();
    }
};

// A free-form JSON value: objects in ascending key order, numbers in canonical form.
template <> struct JsonWrite<nlohmann::json> {
    static void write(JsonWriter &w, const nlohmann::json &v);
};

} // namespace qw
