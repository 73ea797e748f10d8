/*
 * Checks the text rules that keep a bearer token or a cookie list from breaking out of its HTTP
 * header. Tables of accepted and refused texts go straight to the predicates and to the function
 * that builds the bearer value. A small record then puts the same rules behind the strict JSON
 * reader, where a broken rule fails the whole record. Writing through the same field list applies
 * no rule.
 */
#include "Foundation/HeaderText.h"
#include "Foundation/JsonRead.h"
#include "Foundation/JsonWrite.h"

#include <gtest/gtest.h>

namespace {

namespace header = foundation::header;

TEST(HeaderText, BearerTokensAreToken68) {
    struct Case {
        const char *name;
        // Holds its own length, which the NUL case relies on: taken from a bare literal, "ab\0cd"
        // would end after "ab" and the NUL would never reach the check.
        std::string text;
        bool accepted;
    } cases[] = {
        {"letters and digits", "abc123XYZ", true},
        {"every allowed sign", "a-b._c~d+e/f", true},
        {"padding at the end", "dG9rZW4==", true},
        {"a JWT", "eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl", true},
        {"empty (a header of its own, \"Bearer \")", "", false},
        {"only padding", "==", false},
        {"padding inside", "ab=cd", false},
        {"a space", "ab cd", false},
        {"a line break", "abc\r\nx-injected: 1", false},
        {"a lone line feed", "abc\n", false},
        {"a tab", "abc\t", false},
        {"a NUL", std::string("ab\0cd", 5), false},
        {"DEL", "ab\x7f", false},
        {"a comma", "ab,cd", false},
        {"a quote", "ab\"", false},
        {"beyond ASCII", "t\xc3\xb4i", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(header::isToken68(c.text), c.accepted);
        // The QString overload has to agree with the byte one. The size is passed so that a NUL
        // inside the text survives the conversion.
        EXPECT_EQ(header::isToken68(QString::fromUtf8(c.text.data(), qsizetype(c.text.size()))),
                  c.accepted);
        const auto bearer =
            header::bearer(QString::fromUtf8(c.text.data(), qsizetype(c.text.size())));
        // The empty text is the one place where the two differ: it is no token68, yet bearer()
        // still gives "Bearer " with nothing after it.
        EXPECT_EQ(bearer.has_value(), c.accepted || c.text.empty());
        if (bearer) {
            EXPECT_EQ(*bearer, "Bearer " + QByteArray::fromStdString(c.text));
        }
    }
}

// Pairs are joined by exactly "; ", so "a=1;b=2" and "a=1; " are both refused. Quotes around a
// value do not widen what it may hold: "xy" in quotes passes, "x y" in quotes fails on its space.
TEST(HeaderText, CookieListsHoldOnlyNamesAndValuesThatCannotSplitAHeader) {
    struct Case {
        const char *name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"none", "", true},
        {"one", "a=1", true},
        {"two", "a=1; b=2", true},
        {"an empty value", "a=", true},
        {"a quoted value", "a=\"x y\"", false},
        {"a quoted plain value", "a=\"xy\"", true},
        {"signs a value may hold", "sid=abc/def+g==:%20!", true},
        {"a line break in a value", "a=1\r\nx-injected: 1", false},
        {"a line break between pairs", "a=1;\r\nb=2", false},
        {"a space in a value", "a=1 2", false},
        {"a space in a name", "a b=1", false},
        {"a control character in a name", "a\x01=1", false},
        {"a separator in a name", "a:b=1", false},
        {"no name", "=1", false},
        {"no value sign", "a", false},
        {"a pair separator without its space", "a=1;b=2", false},
        {"a trailing separator", "a=1; ", false},
        {"a comma in a value", "a=1,2", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(header::isCookieList(c.text), c.accepted);
    }
    // The parts follow the list's rules: a name needs at least one character, a value may be
    // empty, just as "=1" is refused and "a=" accepted above.
    EXPECT_TRUE(header::isCookieName("__Host-session"));
    EXPECT_FALSE(header::isCookieName(""));
    EXPECT_TRUE(header::isCookieValue(""));
    EXPECT_FALSE(header::isCookieValue("\t"));
}

struct Session {
    QString token;
    QString cookies;
};

// Each member is read before its rule is checked. With "token": 5 the read fails first, so the
// error speaks of the type and not of the bearer rule.
template <class Io> void jsonFields(Io &io, Session &r) {
    io.required("token", r.token);
    header::check(io, "token", r.token, header::kToken68);
    io.required("cookies", r.cookies);
    header::check(io, "cookies", r.cookies, header::kCookieList);
}

TEST(HeaderText, TheStrictReaderRefusesAMemberThatBreaksItsRule) {
    struct Case {
        const char *text;
        const char *error; // empty: reads
    } cases[] = {
        {R"({"token": "abc", "cookies": "a=1"})", ""},
        {R"({"token": "abc\r\nx-injected: 1", "cookies": "a=1"})",
         "token: expected a bearer token"},
        {R"({"token": "abc", "cookies": "a=1\r\nb=2"})", "cookies: expected a cookie list"},
        {R"({"token": 5, "cookies": "a=1"})", "token: expected a string, got number"},
    };
    // The writer writes what it has.
    EXPECT_EQ(foundation::json::write(Session{"a b", "x"}).dump(),
              R"({"cookies":"x","token":"a b"})");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = foundation::json::decodeText<Session>(c.text);
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(read) << read.error().describe();
            EXPECT_EQ(read->token, "abc");
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().text, c.error);
        }
    }
}

} // namespace
