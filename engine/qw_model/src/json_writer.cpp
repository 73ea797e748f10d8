/*
 * Turns values into compact JSON text appended to a string. Floating-point numbers go through
 * std::to_chars for the shortest digits that read back to the same value, and lay_out() then
 * chooses plain or exponent form; strings are quoted and escaped. The JsonWriter methods put the
 * punctuation around them, with need_comma_ carrying the state from one call to the next. They
 * keep no stack of open containers, so callers must pair begin and end calls and write a key
 * before each object value. A nlohmann tree is written by a recursive walk over the same calls.
 */
#include "qw/json_writer.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace qw {

namespace {

// Widest plain forms: whole values up to `plain_max` digits, fractions down to 10^-low_max.
struct Layout {
    int plain_max;
    int low_max;
};
// 1e15 (kk 16) is written 1000000000000000.0 but 1e16 (kk 17) as 1e16; 1e-5 (kk -4) is written
// 0.00001 but 1e-6 (kk -5) as 1e-6.
constexpr Layout double_layout{16, 5};
// For float the exponent form starts at 1e13, and below 1e-6 on the small side.
constexpr Layout float_layout{13, 6};

// Lays out shortest digits d1..dn with value 0.d1..dn * 10^kk.
void lay_out(std::string &out, bool negative, std::string_view digits, int kk, Layout layout) {
    if (negative)
        out += '-';
    const int length = static_cast<int>(digits.size());
    // The number of zeros to add after the digits; negative when some digits belong after the
    // point.
    const int k = kk - length;
    if (0 <= k && kk <= layout.plain_max) {
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        // The ".0" keeps a whole number a floating-point one for readers that tell integers apart.
        out += ".0";
    } else if (0 < kk && kk <= layout.plain_max) {
        // The point falls inside the digits: "125" with kk 2 gives 12.5.
        out += digits.substr(0, static_cast<std::size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(kk));
    } else if (-layout.low_max < kk && kk <= 0) {
        // "1" with kk -2 gives "0.", two zeros and the digit: 0.001.
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        char buf[8];
        // The exponent form has one digit before the point, where kk assumes none, hence the minus
        // one.
        auto r = std::to_chars(buf, buf + sizeof buf, kk - 1);
        out.append(buf, r.ptr);
    }
}

// `sci` is a shortest scientific form from std::to_chars: "-d.ddde+xx".
void append_scientific(std::string &out, std::string_view sci, Layout layout) {
    bool negative = false;
    if (!sci.empty() && sci.front() == '-') {
        negative = true;
        sci.remove_prefix(1);
    }
    auto e = sci.find('e');
    std::string_view mantissa = sci.substr(0, e);
    std::string_view exp = sci.substr(e + 1);
    // std::from_chars does not accept a leading plus sign.
    if (!exp.empty() && exp.front() == '+')
        exp.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
    char digits[32];
    std::size_t n = 0;
    for (char c : mantissa)
        if (c != '.')
            digits[n++] = c;
    // Moving the point from after the first digit to before it raises the exponent by one:
    // "1.25e+01" becomes digits 125 with kk 2.
    lay_out(out, negative, std::string_view(digits, n), exponent + 1, layout);
}

} // namespace

namespace {

template <class T> void append_json_number(std::string &out, T v, Layout layout) {
    // JSON has no form for NaN or infinity. The check comes first, so `out` gets no part of a
    // rejected number.
    if (!std::isfinite(v))
        throw std::domain_error("json writer: a number is not finite");
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    append_scientific(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), layout);
}

} // namespace

void append_json_double(std::string &out, double v) {
    append_json_number(out, v, double_layout);
}

void append_json_float(std::string &out, float v) {
    append_json_number(out, v, float_layout);
}

std::string format_json_double(double v) {
    std::string out;
    append_json_double(out, v);
    return out;
}

void append_json_string(std::string &out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0; // start of the pending run of bytes that need no escape
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Flushes the bytes before this one and starts the next run after it, so the escaped byte
        // itself is never copied.
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

// The value writers share one order: separate() first, while need_comma_ still describes what came
// before, then the text, then the flag for the next call.
void JsonWriter::write_null() {
    separate();
    out_ += "null";
    need_comma_ = true;
}

void JsonWriter::write_bool(bool v) {
    separate();
    out_ += v ? "true" : "false";
    need_comma_ = true;
}

void JsonWriter::write_int(std::int64_t v) {
    separate();
    // Room enough for the longest value, -9223372036854775808, with its 20 characters.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
    need_comma_ = true;
}

void JsonWriter::write_uint(std::uint64_t v) {
    separate();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
    need_comma_ = true;
}

void JsonWriter::write_double(double v) {
    separate();
    append_json_double(out_, v);
    need_comma_ = true;
}

void JsonWriter::write_float(float v) {
    separate();
    append_json_float(out_, v);
    need_comma_ = true;
}

void JsonWriter::write_string(std::string_view v) {
    separate();
    append_json_string(out_, v);
    need_comma_ = true;
}

void JsonWriter::begin_object() {
    separate();
    out_ += '{';
    // Nothing precedes the first member, so it takes no comma.
    need_comma_ = false;
}

void JsonWriter::key(std::string_view k) {
    separate();
    append_json_string(out_, k);
    out_ += ':';
    // The value after the colon must not get a comma, though the key itself may have needed one.
    need_comma_ = false;
}

// No separate() here, since a comma before the closing bracket would be invalid. The finished
// object then counts as a value of its parent.
void JsonWriter::end_object() {
    out_ += '}';
    need_comma_ = true;
}

void JsonWriter::begin_array() {
    separate();
    out_ += '[';
    need_comma_ = false;
}

void JsonWriter::end_array() {
    out_ += ']';
    need_comma_ = true;
}

void JsonWrite<nlohmann::json>::write(JsonWriter &w, const nlohmann::json &v) {
    using T = nlohmann::json::value_t;
    switch (v.type()) {
    case T::null:
    // Discarded values, and binary ones below, have no JSON text and are written as null, which
    // keeps the output valid.
    case T::discarded:
        w.write_null();
        break;
    case T::boolean:
        w.write_bool(v.get<bool>());
        break;
    case T::number_integer:
        w.write_int(v.get<std::int64_t>());
        break;
    case T::number_unsigned:
        w.write_uint(v.get<std::uint64_t>());
        break;
    case T::number_float:
        w.write_double(v.get<double>());
        break;
    case T::string:
        w.write_string(v.get_ref<const std::string &>());
        break;
    case T::array:
        w.begin_array();
        for (const auto &e : v)
            write(w, e);
        w.end_array();
        break;
    case T::object:
        // nlohmann keeps object keys in a std::map: already in byte order.
        w.begin_object();
        for (const auto &[k, e] : v.get_ref<const nlohmann::json::object_t &>()) {
            w.key(k);
            write(w, e);
        }
        w.end_object();
        break;
    case T::binary:
        w.write_null();
        break;
    }
}

} // namespace qw
