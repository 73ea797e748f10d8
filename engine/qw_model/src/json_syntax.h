/*
 * Reads JSON text in one forward pass by recursive descent and passes each value to a handler as
 * it is met, building no tree of its own. run() starts the walk: value() looks at the first byte
 * and picks the reader for that kind of value, and object() and array() call value() again for
 * what they hold. They share one cursor, one depth count and one string buffer. A false from the
 * handler travels back up as a return value, while bad text leaves as an exception that carries
 * line and column.
 */
#pragma once

// A strict JSON (RFC 8259) parser that reports what it reads as events to a handler much like
// nlohmann's SAX handlers: null(), boolean(b), number_integer(int64), number_unsigned(uint64),
// number_float(double, literal as string_view), string(std::string&), start_object(n),
// key(std::string&), end_object(), start_array(n), end_array(), each returning false to stop. It
// exists because long attempt logs must parse several times faster than nlohmann's own lexer
// allows. Strings must be valid UTF-8 without lone surrogates; numbers follow the JSON grammar
// exactly; integers that do not fit 64 bits become doubles; doubles that overflow are errors
// and those that underflow read as zero; a leading byte-order mark is skipped; nothing but
// white space may follow the value.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace qw::detail {

// Not derived from std::exception, so a handler for that base does not catch it; callers of run()
// must name this type.
class JsonSyntaxError {
public:
    std::string message;
};

// Length of the valid UTF-8 sequence at p (lead byte >= 0x80, p < end), or 0: overlong forms,
// surrogates and code points past U+10FFFF are not valid.
inline std::size_t utf8_sequence_length(const char *p, const char *end) {
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative and
    // fail the range tests below.
    auto b = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
    // Tests the bound before reading, so a sequence cut off by the end of the text counts as
    // invalid and is not read past.
    auto cont = [&](std::ptrdiff_t i) { return i < end - p && (b(i) & 0xC0) == 0x80; };
    unsigned char c = b(0);
    // Starts at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms of values below 0x80.
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if (c == 0xE0 && b(1) < 0xA0) // overlong
            return 0;
        if (c == 0xED && b(1) >= 0xA0) // surrogate
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if (c == 0xF0 && b(1) < 0x90) // overlong
            return 0;
        if (c == 0xF4 && b(1) >= 0x90) // above U+10FFFF
            return 0;
        return 4;
    }
    // Reached by stray continuation bytes (0x80 to 0xBF), by 0xC0 and 0xC1, and by 0xF5 and above.
    return 0;
}

// Keeps pointers into the text and a reference to the handler, so both must outlive the parser. An
// object serves for one run(), since nothing resets the cursor or the depth.
template <class Handler> class JsonSyntax {
public:
    JsonSyntax(std::string_view text, Handler &handler, std::size_t max_depth)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), h_(handler),
          max_depth_(max_depth) {}

    // Returns false when the handler stopped the parse; throws JsonSyntaxError on bad text.
    bool run() {
        // A byte-order mark before the value is tolerated, as files written on some systems
        // carry one.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
            p_ += 3;
        skip_ws();
        // A stop by the handler skips the check for trailing text, so false says nothing about the
        // rest of the input.
        if (!value())
            return false;
        skip_ws();
        if (p_ != end_)
            fail("unexpected text after the JSON value");
        return true;
    }

private:
    [[noreturn]] void fail(std::string_view what) const {
        std::size_t line = 1;
        const char *line_start = begin_;
        for (const char *q = begin_; q < p_ && q < end_; ++q) {
            if (*q == '\n') {
                ++line;
                line_start = q + 1;
            }
        }
        throw JsonSyntaxError{"syntax error at line " + std::to_string(line) + ", column " +
                              std::to_string(p_ - line_start + 1) + ": " + std::string(what)};
    }

    void skip_ws() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    // Expects white space to be skipped already and leaves p_ just after the value.
    bool value() {
        if (p_ == end_)
            fail("unexpected end of input");
        switch (*p_) {
        case '{':
            return object();
        case '[':
            return array();
        case '"':
            string(buf_);
            // The handler gets the shared buffer itself. It may move the contents out, but must
            // not keep a reference, as the next string overwrites them.
            return h_.string(buf_);
        case 't':
            literal("true");
            return h_.boolean(true);
        case 'f':
            literal("false");
            return h_.boolean(false);
        case 'n':
            literal("null");
            return h_.null();
        default:
            if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9'))
                return number();
            fail("unexpected character");
        }
    }

    // Does not look at what follows the word: "truex" reads as true, and the x is then rejected by
    // whoever expects a comma, a closing bracket or the end.
    void literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::memcmp(p_, word.data(), word.size()) != 0)
            fail("invalid literal");
        p_ += word.size();
    }

    // At an opening bracket: counts the depth and steps over the bracket.
    void enter() {
        // A depth equal to the limit still passes: with a limit of 2, "[[[" fails at the third
        // bracket. The limit also bounds the recursion of value(), and so the use of the stack. p_
        // has not moved yet, so the error points at the bracket.
        if (++depth_ > max_depth_)
            fail("nesting too deep");
        ++p_;
    }

    // Whether `closer` comes next; steps over it and leaves the container when it does.
    bool closes(char closer) {
        skip_ws();
        // The end of the input is not an error here; the caller's next check reports it.
        if (p_ == end_ || *p_ != closer)
            return false;
        ++p_;
        // Undoes the count made by enter(), so that siblings do not add up as if they were nested.
        --depth_;
        return true;
    }

    // After an element: true when ',' continues the container, false when `closer` ends it.
    bool more(char closer, std::string_view what) {
        skip_ws();
        if (p_ != end_ && *p_ == ',') {
            ++p_;
            skip_ws();
            // A closer right after the comma is not accepted: "[1,]" goes on to value(), which
            // fails on the bracket, and an object fails for want of a key.
            return true;
        }
        if (closes(closer))
            return false;
        fail(what);
    }

    bool object() {
        enter();
        // The largest size_t is the SAX convention for a size not known in advance.
        if (!h_.start_object(std::numeric_limits<std::size_t>::max()))
            return false;
        // Also skips the white space before the first key, which the loop relies on.
        if (closes('}'))
            return h_.end_object();
        do {
            if (p_ == end_ || *p_ != '"')
                fail("expected a string as object key");
            string(buf_);
            // The key must reach the handler before value() runs, because a string inside the
            // value reuses buf_. Repeated keys are passed on as they come; judging them is left to
            // the handler.
            if (!h_.key(buf_))
                return false;
            skip_ws();
            if (p_ == end_ || *p_ != ':')
                fail("expected ':' after object key");
            ++p_;
            skip_ws();
            if (!value())
                return false;
        } while (more('}', "expected ',' or '}' in object"));
        return h_.end_object();
    }

    bool array() {
        enter();
        if (!h_.start_array(std::numeric_limits<std::size_t>::max()))
            return false;
        if (closes(']'))
            return h_.end_array();
        do {
            if (!value())
                return false;
        } while (more(']', "expected ',' or ']' in array"));
        return h_.end_array();
    }

    static int hex_digit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads exactly four digits, most significant first: "00e9" gives 0xE9. p_ moves only on
    // success, so an error points at the first of the four.
    std::uint32_t hex4() {
        if (end_ - p_ < 4)
            fail("incomplete \\u escape");
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            int d = hex_digit(p_[i]);
            if (d < 0)
                fail("invalid \\u escape");
            v = (v << 4) | static_cast<std::uint32_t>(d);
        }
        p_ += 4;
        return v;
    }

    // Expects a code point up to 0x10FFFF that is no surrogate, which string() ensures. For 0xE9
    // the two-byte branch gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    static void append_utf8(std::string &out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::size_t utf8_length() const { return utf8_sequence_length(p_, end_); }

    // Expects p_ on the opening quote and leaves it after the closing one. The previous contents
    // of `out` are dropped but its capacity can be reused.
    void string(std::string &out) {
        out.clear();
        ++p_; // opening quote
        for (;;) {
            // Plain ASCII is scanned first and appended in one go; only quotes, backslashes,
            // control bytes and bytes from 0x80 up break the run.
            const char *run = p_;
            while (p_ != end_) {
                auto c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                    break;
                ++p_;
            }
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_)
                fail("unterminated string");
            auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return;
            }
            if (c < 0x20)
                fail("control character in string");
            if (c >= 0x80) {
                // The whole sequence is checked and copied at once, so its later bytes are never
                // looked at as characters of their own.
                std::size_t n = utf8_length();
                if (n == 0)
                    fail("invalid UTF-8 in string");
                out.append(p_, n);
                p_ += n;
                continue;
            }
            // Escape.
            ++p_;
            if (p_ == end_)
                fail("unterminated string");
            char e = *p_++;
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t cp = hex4();
                // A high half takes its low half along below, so a low half met here has no
                // partner.
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    fail("lone low surrogate in \\u escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                        fail("high surrogate without its low half");
                    p_ += 2;
                    std::uint32_t low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        fail("high surrogate without its low half");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, cp);
                break;
            }
            default:
                // Steps back onto the unknown character so that the error points at it.
                --p_;
                fail("invalid escape in string");
            }
        }
    }

    // Checks the JSON grammar by hand before converting, because std::from_chars alone accepts
    // forms that JSON forbids, such as "012" or "1.". The conversion then gets exactly the checked
    // range.
    bool number() {
        const char *start = p_;
        bool negative = false;
        if (*p_ == '-') {
            negative = true;
            ++p_;
        }
        auto digit = [&] { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; };
        if (!digit())
            fail("invalid number");
        if (*p_ == '0') {
            ++p_;
            if (digit())
                fail("invalid number: leading zero");
        } else {
            while (digit())
                ++p_;
        }
        // Either a fraction or an exponent makes the number a double, even when its value is
        // whole: 1e2 is reported through number_float().
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (!digit())
                fail("invalid number: no digit after '.'");
            while (digit())
                ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (!digit())
                fail("invalid number: no digit in exponent");
            while (digit())
                ++p_;
        }
        if (integral) {
            // The sign picks the event: 5 arrives as unsigned and -5 as signed.
            // 18446744073709551615 still fits, while 18446744073709551616 falls through to the
            // double below.
            if (negative) {
                std::int64_t v = 0;
                auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_)
                    return h_.number_integer(v);
            } else {
                std::uint64_t v = 0;
                auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_)
                    return h_.number_unsigned(v);
            }
            // Too large for 64 bits: read as a double, as other JSON readers do.
        }
        double d = 0;
        auto r = std::from_chars(start, p_, d);
        // The same error code covers too large and too small, and d is left unchanged, so the
        // literal itself has to tell which it was.
        if (r.ec == std::errc::result_out_of_range) {
            if (!underflows(start, p_)) {
                // Points the error at the start of the number instead of its end.
                p_ = start;
                fail("number too large");
            }
            d = negative ? -0.0 : 0.0;
        } else if (r.ec != std::errc() || r.ptr != p_) {
            p_ = start;
            fail("invalid number");
        }
        // The literal is a view into the parsed text and lives only as long as that text.
        return h_.number_float(d, std::string_view(start, static_cast<std::size_t>(p_ - start)));
    }

    // Whether an out-of-range literal is tiny rather than huge: its decimal magnitude (digits
    // before the point, or minus the zeros after it, plus the exponent) is not positive.
    static bool underflows(const char *s, const char *e) {
        // Expects a literal that number() has checked, so a digit is sure to follow the exponent
        // mark and its sign.
        if (*s == '-')
            ++s;
        long magnitude = 0;
        const char *q = s;
        // Leading zeros carry no magnitude: 0.001 has no integer digits left and two zeros after
        // the point, which gives -2.
        while (q != e && *q == '0')
            ++q;
        long int_digits = 0;
        while (q != e && *q >= '0' && *q <= '9') {
            ++int_digits;
            ++q;
        }
        if (int_digits > 0) {
            magnitude = int_digits;
        } else if (q != e && *q == '.') {
            ++q;
            long zeros = 0;
            while (q != e && *q == '0') {
                ++zeros;
                ++q;
            }
            magnitude = -zeros;
        }
        while (q != e && *q != 'e' && *q != 'E')
            ++q;
        long exponent = 0;
        if (q != e) {
            ++q;
            bool neg = false;
            if (*q == '+' || *q == '-')
                neg = *q++ == '-';
            // Stops once the value reaches 100000, so that a very long exponent cannot overflow
            // the long.
            while (q != e && exponent < 100000)
                exponent = exponent * 10 + (*q++ - '0');
            if (neg)
                exponent = -exponent;
        }
        // Only the sign matters, as literals that get here lie far outside the range of double.
        // 1e-400 gives 1 - 400 = -399 and is tiny; 0.001e400 gives -2 + 400 = 398 and is huge.
        return magnitude + exponent <= 0;
    }

    // Stays at the start of the text, for counting lines in fail().
    const char *begin_;
    // The next unread byte; it may equal end_, so it is compared with end_ before being read.
    const char *p_;
    const char *end_;
    Handler &h_;
    std::size_t max_depth_;
    std::size_t depth_ = 0;
    // Shared by keys and string values at all depths, so that long inputs do not need a new
    // allocation for each string.
    std::string buf_;
};

} // namespace qw::detail
