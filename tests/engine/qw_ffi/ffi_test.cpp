/*
 * Calls the exported C functions the way an outside caller would: configuration handles, functions
 * that need no handle, and sealing and opening of packs. Failures are reported through the status,
 * where code 1 goes with a "json: " message, 2 with "config: " and 3 with "crypto: ". A handle
 * from the bundled, resolve or clone call is a reference that has to be given back with
 * qw_config_free, and the tests do so on their normal path.
 */
#include "ffi_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

TEST(Ffi, Versions) {
    // Both values are written out here, so a change to either has to be made in this test too.
    EXPECT_EQ(qw_abi_version(), 1u);
    EXPECT_EQ(take(qw_core_version()), "0.3.0");
}

// A null remote means there is no remote copy, and overrides of nothing but white space mean no
// overrides. The result must then match the bundled configuration in fingerprint, JSON,
// preferences and version, with no warnings.
TEST(FfiConfig, BlankOverridesResolveToTheBundledConfiguration) {
    qw_config *bundled = qw_config_bundled();
    ASSERT_NE(bundled, nullptr);
    EXPECT_EQ(take(qw_config_warnings(bundled)), "[]");
    for (const char *overrides : {"", "   ", " \n\t "}) {
        SCOPED_TRACE(overrides);
        Status st;
        qw_config *c = qw_config_resolve(nullptr, overrides, &st);
        ASSERT_NE(c, nullptr) << st.message();
        EXPECT_EQ(st.code(), 0);
        EXPECT_EQ(st.st.message.len, 0u);
        EXPECT_EQ(qw_config_fingerprint(c), qw_config_fingerprint(bundled));
        EXPECT_EQ(take(qw_config_config_json(c)), take(qw_config_config_json(bundled)));
        EXPECT_EQ(take(qw_config_prefs_json(c)), take(qw_config_prefs_json(bundled)));
        EXPECT_EQ(take(qw_config_version(c)), take(qw_config_version(bundled)));
        EXPECT_EQ(take(qw_config_warnings(c)), "[]");
        qw_config_free(c);
    }
    EXPECT_FALSE(take(qw_config_version(bundled)).empty());
    EXPECT_EQ(take(qw_config_prefs_json(bundled)).front(), '{');
    qw_config_free(bundled);
}

// Overrides have to be a JSON object: an array fails like broken text does, and a null pointer is
// an error although an empty string is not. No handle is returned in these cases, so there is
// nothing to free.
TEST(FfiConfig, ResolveFailuresAndWarnings) {
    struct Case {
        const char *remote, *overrides;
        int code;
        const char *prefix;
    } cases[] = {
        {nullptr, "{", 1, "json: "},
        {nullptr, "[1]", 1, "json: "},
        {nullptr, "\xFF", 1, "json: "},
        {nullptr, nullptr, 1, "json: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.overrides ? c.overrides : "NULL");
        Status st;
        EXPECT_EQ(qw_config_resolve(c.remote, c.overrides, &st), nullptr);
        EXPECT_EQ(st.code(), c.code);
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test.
        EXPECT_EQ(st.message().rfind(c.prefix, 0), 0u) << st.message();
    }
    // A rejected remote copy is a warning, not an error.
    Status st;
    qw_config *c = qw_config_resolve("not json", "", &st);
    ASSERT_NE(c, nullptr);
    std::string warnings = take(qw_config_warnings(c));
    EXPECT_NE(warnings, "[]");
    EXPECT_EQ(warnings.front(), '[');
    qw_config *bundled = qw_config_bundled();
    // Equal fingerprints show that the rejected remote copy left the bundled values in force.
    EXPECT_EQ(qw_config_fingerprint(c), qw_config_fingerprint(bundled));
    qw_config_free(bundled);
    qw_config_free(c);
}

// Freeing one reference must leave the other usable, and each needs its own free. Null handles are
// accepted throughout: clone gives null, free does nothing, texts are empty and the fingerprint is
// 0.
TEST(FfiConfig, CloneIsAnotherReference) {
    qw_config *a = qw_config_bundled();
    qw_config *b = qw_config_clone(a);
    qw_config_free(a);
    EXPECT_FALSE(take(qw_config_version(b)).empty()) << "alive through the second reference";
    qw_config_free(b);
    EXPECT_EQ(qw_config_clone(nullptr), nullptr);
    qw_config_free(nullptr);
    EXPECT_EQ(take(qw_config_config_json(nullptr)), "");
    EXPECT_EQ(qw_config_fingerprint(nullptr), 0u);
}

TEST(FfiFree, ValidateRemoteConfig) {
    qw_config *bundled = qw_config_bundled();
    std::string version = take(qw_config_version(bundled));
    std::string whole = take(qw_config_config_json(bundled));
    qw_config_free(bundled);
    Status ok;
    // The bundled configuration's own JSON must pass validation and yield its version.
    EXPECT_EQ(take(qw_validate_remote_config(whole.c_str(), &ok)), version);
    EXPECT_EQ(ok.code(), 0);

    // Both texts parse as JSON, so they fail as configurations with code 2; a null text below
    // fails earlier with code 1.
    for (const char *bad : {"[]", "{\"schemaVersion\":99}"}) {
        Status st;
        EXPECT_EQ(take(qw_validate_remote_config(bad, &st)), "");
        EXPECT_EQ(st.code(), 2) << bad;
        EXPECT_EQ(st.message().rfind("config: ", 0), 0u) << st.message();
    }
    Status null_text;
    qw_validate_remote_config(nullptr, &null_text);
    EXPECT_EQ(null_text.code(), 1);
}

// A manual value wins over the computed stage: n 3 and m 2 give 3, but adding manual 5 gives 5.
// Stage 0 is returned both for an empty object and on failure, so the caller has to look at the
// code to tell them apart.
TEST(FfiFree, StageOfStatAndMerge) {
    struct Case {
        const char *stat;
        int code;
        int stage;
    } cases[] = {
        {"{}", 0, 0},
        {R"({"n":3,"m":2})", 0, 3},
        {R"({"n":3,"m":2,"manual":5})", 0, 5},
        {R"({"n":"x"})", 1, 0},
        {"{", 1, 0},
        {nullptr, 1, 0},
    };
    for (const auto &c : cases) {
        Status st;
        EXPECT_EQ(qw_stage_of_stat(c.stat, &st), c.stage) << (c.stat ? c.stat : "NULL");
        EXPECT_EQ(st.code(), c.code);
    }
    Status st;
    EXPECT_EQ(take(qw_merge_attempts_json("[]", "[]", &st)), "[]");
    EXPECT_EQ(st.code(), 0);
    Status bad;
    // One unreadable entry fails the whole merge, and no partial list is returned.
    EXPECT_EQ(take(qw_merge_attempts_json("[]", "[{}]", &bad)), "");
    EXPECT_EQ(bad.code(), 1);
    EXPECT_EQ(bad.message().rfind("json: ", 0), 0u);
}

// Joins code and message into one string so that a single comparison covers both. An unexpected
// success shows up as "ok".
std::string open_error(const Bytes &key, const Bytes &data, const std::string &aad) {
    Status st;
    take(qw_open_pack(key.data(), key.size(), data.data(), data.size(),
                      reinterpret_cast<const uint8_t *>(aad.data()), aad.size(), &st));
    return st.code() == 0 ? "ok" : std::to_string(st.code()) + " " + st.message();
}

TEST(FfiPack, SealOpenRoundTripAndErrors) {
    const Bytes key(32, 0x42), plain = bytes("{\"units\":[\"táo\"]}");
    const std::string aad = "packs/a1.json";
    Status st;
    Bytes sealed =
        take_bytes(qw_seal_pack(key.data(), key.size(), plain.data(), plain.size(),
                                reinterpret_cast<const uint8_t *>(aad.data()), aad.size(), &st));
    ASSERT_EQ(st.code(), 0);
    // Sealing adds 32 bytes whatever the plain text, and the result starts with the marker checked
    // next.
    EXPECT_EQ(sealed.size(), plain.size() + 32);
    EXPECT_EQ(std::string(sealed.begin(), sealed.begin() + 4), "QWC1");

    Status open_st;
    EXPECT_EQ(take_bytes(qw_open_pack(key.data(), key.size(), sealed.data(), sealed.size(),
                                      reinterpret_cast<const uint8_t *>(aad.data()), aad.size(),
                                      &open_st)),
              plain);
    EXPECT_EQ(open_st.code(), 0);

    // A different name in the additional data and a wrong key give the same message, so the caller
    // cannot tell which of them was at fault.
    const std::string decrypt = "3 crypto: giải mã hoặc kiểm toàn vẹn thất bại";
    EXPECT_EQ(open_error(key, sealed, "packs/a2.json"), decrypt);
    EXPECT_EQ(open_error(Bytes(32, 1), sealed, aad), decrypt);
    EXPECT_EQ(open_error(Bytes(31, 0x42), sealed, aad), "3 crypto: khoá phải dài 32 byte");
    EXPECT_EQ(open_error(Bytes(), sealed, aad), "3 crypto: khoá phải dài 32 byte");
    EXPECT_EQ(open_error(key, Bytes(), aad), "3 crypto: dữ liệu quá ngắn");
    // 4 + 27 makes 31 bytes, one less than the 32 that sealing adds, so this is refused for its
    // length.
    EXPECT_EQ(open_error(key, bytes("QWE1" + std::string(27, 'x')), aad),
              "3 crypto: dữ liệu quá ngắn");

    Status seal_st;
    // The vector holds 32 bytes, but the length passed is 31, and that length is what counts.
    take(qw_seal_pack(key.data(), 31, plain.data(), plain.size(), nullptr, 0, &seal_st));
    EXPECT_EQ(seal_st.code(), 3);
    EXPECT_EQ(seal_st.message(), "crypto: khoá phải dài 32 byte");
}

// Data that starts as JSON after spaces or a byte order mark is returned byte for byte, with those
// leading bytes still in place. No additional data is needed for it.
TEST(FfiPack, PlainJsonPassesThrough) {
    const Bytes key(32, 7);
    for (std::string text : {"  {\"a\":1}", "\xEF\xBB\xBF[1]"}) {
        Bytes data = bytes(text);
        Status st;
        EXPECT_EQ(take_bytes(qw_open_pack(key.data(), key.size(), data.data(), data.size(), nullptr,
                                          0, &st)),
                  data);
        EXPECT_EQ(st.code(), 0);
    }
}

// A null pointer counts as empty whatever length comes with it: the key is given as 32 bytes long,
// yet the answer is the key length error.
TEST(FfiPack, NullPointersReadAsNoBytes) {
    Status st;
    qw_open_pack(nullptr, 32, nullptr, 100, nullptr, 5, &st);
    EXPECT_EQ(st.code(), 3);
    EXPECT_EQ(st.message(), "crypto: khoá phải dài 32 byte");
    // A status pointer is optional.
    EXPECT_EQ(take(qw_seal_pack(nullptr, 0, nullptr, 0, nullptr, 0, nullptr)), "");
}

} // namespace
