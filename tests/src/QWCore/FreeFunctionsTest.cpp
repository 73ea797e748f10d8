/*
 * Exercises the free functions that take whole buffers or JSON texts: sealing and opening packs,
 * reading a stage, merging attempts and validating a remote configuration. Success cases compare
 * the returned value directly. Failure cases go through errorOf, which turns a thrown CoreFailure
 * into a CoreError so that kind and detail can be compared. The tests share only constants and
 * helpers, no mutable state, so their order does not matter.
 */
#include "QWCore/FreeFunctions.h"
#include "QWCore/Handles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <unordered_set>

using namespace qwcore;
using nlohmann::json;

namespace {

Bytes bytes(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

// The CoreError a call fails with; fails the test when it succeeds or fails without one.
template <class F> CoreError errorOf(F &&call) {
    // Only CoreFailure is caught. Another exception type leaves the helper, and GoogleTest reports
    // it as a failure of the running test.
    try {
        call();
    } catch (const CoreFailure &e) {
        if (e.error())
            return *e.error();
        // ADD_FAILURE records the failure without leaving the function, so a default CoreError is
        // still returned and the caller's comparison runs on it.
        ADD_FAILURE() << "unexpected engine failure: " << e.what();
        return {};
    }
    ADD_FAILURE() << "call succeeded";
    return {};
}

// One attempt record as JSON text. Step and timings are fixed, so two calls with the same device,
// item and time describe the same attempt to the merge even when errs differs.
std::string attempt(const std::string &device, const std::string &item, double atMs, int errs) {
    return json{{"itemRef", item},   {"step", "type_en"},    {"atMs", atMs},
                {"hint", 1},         {"errs", errs},         {"skipped", false},
                {"charCount", 5},    {"typingMs", 900.0},    {"firstKeyMs", 200.0},
                {"maxGapMs", 300.0}, {"configVersion", "v"}, {"device", device}}
        .dump();
}

// Expected alike for a wrong key, a wrong path and a changed tag: the detail does not tell these
// three apart.
const std::string kDecryptFailed = "giải mã hoặc kiểm toàn vẹn thất bại";
const std::string kKeyLength = "khoá phải dài 32 byte";

} // namespace

TEST(CoreVersion, IsTheEngines) {
    EXPECT_EQ(coreVersion(), "0.3.0");
}

TEST(Pack, SealedThenOpenedGivesTheSameBytes) {
    const Bytes key(32, 0x42);
    Bytes binary(70000);
    // 31 is odd, so the stored bytes run through all 256 values, zero included, before repeating;
    // i = 9 gives 286, stored as 30.
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const Bytes plains[] = {bytes(R"({"units":["táo","chuối"]})"), binary, Bytes{}};
    for (const Bytes &plain : plains) {
        SCOPED_TRACE(plain.size());
        const Bytes aad = bytes("lessons/U03.json");
        const Bytes sealed = sealPack(key, plain, aad);
        // Sealing adds 4 bytes of prefix and 28 of nonce and tag, so the empty plaintext gives
        // exactly 32 bytes. ASSERT ends the test before the prefix is read from a result of
        // another size.
        ASSERT_EQ(sealed.size(), plain.size() + 32); // prefix, nonce, tag
        EXPECT_EQ(std::string(sealed.begin(), sealed.begin() + 4), "QWC1");
        EXPECT_EQ(openPack(key, sealed, aad), plain);
        // A fresh nonce every time.
        EXPECT_NE(sealPack(key, plain, aad), sealed);
    }
}

TEST(Pack, PlainJsonIsReturnedUnchanged) {
    const Bytes key(32, 1);
    // Leading white space and the UTF-8 byte order mark (EF BB BF) have to come back in the result
    // too, not just be tolerated.
    for (const std::string text : {"{\"a\":1}", "  \n[1,2]", "\xEF\xBB\xBF{\"vi\":\"đi\"}"}) {
        EXPECT_EQ(openPack(key, bytes(text), {}), bytes(text)) << text;
    }
}

TEST(Pack, BadKeysAndContainersFailWithCrypto) {
    const Bytes key(32, 0x42), aad = bytes("packs/a1.json");
    const Bytes sealed = sealPack(key, bytes(R"({"a":"b"})"), aad);
    Bytes flipped = sealed;
    // The tag ends the container, so this changes one bit of it and leaves the rest as sealed.
    flipped.back() ^= 1;
    const Bytes truncated(sealed.begin(), sealed.begin() + 27);

    struct Case {
        const char *name;
        Bytes key, data, aad;
        std::string detail;
    };
    // Each row departs from the valid call in one argument, which ties the expected detail to that
    // argument.
    const Case cases[] = {
        {"wrong key", Bytes(32, 0x43), sealed, aad, kDecryptFailed},
        {"wrong path", key, sealed, bytes("packs/a2.json"), kDecryptFailed},
        {"flipped tag", key, flipped, aad, kDecryptFailed},
        {"short key", Bytes(31, 0x42), sealed, aad, kKeyLength},
        {"no key", Bytes{}, sealed, aad, kKeyLength},
        {"empty data", key, Bytes{}, aad, "dữ liệu quá ngắn"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { openPack(c.key, c.data, c.aad); }),
                  (CoreError{CoreError::Kind::Crypto, c.detail}));
    }
    // Too short to hold a nonce and a tag: refused, whatever the exact reason.
    EXPECT_EQ(errorOf([&] { openPack(key, truncated, aad); }).kind, CoreError::Kind::Crypto);
    // Both neighbours of 32 are tried: a key one byte too long is refused, not cut to its first 32
    // bytes.
    for (std::size_t length : {0, 16, 31, 33}) {
        EXPECT_EQ(errorOf([&] { sealPack(Bytes(length, 1), bytes("x"), aad); }),
                  (CoreError{CoreError::Kind::Crypto, kKeyLength}))
            << length;
    }
}

TEST(StageOfStat, StagesAndUnreadableRecords) {
    struct Case {
        const char *stat;
        int stage;
    };
    // A record with n 3 and m 2 gives stage 3; the same record with manual 5 gives 5, so the
    // manual stage wins.
    for (const Case &c :
         {Case{"{}", 0}, Case{R"({"n":3,"m":2})", 3}, Case{R"({"n":3,"m":2,"manual":5})", 5},
          Case{R"({"n":1,"m":0,"d":0,"h":[],"manual":2})", 2}}) {
        EXPECT_EQ(stageOfStat(c.stat), c.stage) << c.stat;
    }
    // The length argument keeps the NUL and the brace after it. Cut at the NUL, the text would be
    // "{}", which is readable and gives stage 0.
    for (const std::string &bad :
         std::vector<std::string>{"{", R"({"n":"x"})", "", std::string("{}\0{", 4)}) {
        EXPECT_EQ(errorOf([&] { stageOfStat(bad); }).kind, CoreError::Kind::Json) << bad;
    }
}

TEST(MergeAttemptsJson, EveryRecordOnceInTimeOrderWhicheverSideComesFirst) {
    // Four records go in and three come out, at times 10, 20 and 30, because both sides hold d1's
    // w1 at 30.
    const std::string a = "[" + attempt("d1", "w1", 30, 0) + "," + attempt("d1", "w2", 10, 1) + "]";
    const std::string b = "[" + attempt("d1", "w1", 30, 4) + "," + attempt("d2", "w1", 20, 0) + "]";
    const std::string ab = mergeAttemptsJson(a, b);
    EXPECT_EQ(ab, mergeAttemptsJson(b, a));
    // Merging a side in again adds nothing, so a repeated merge is harmless.
    EXPECT_EQ(mergeAttemptsJson(ab, b), ab);

    const json merged = json::parse(ab);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0]["itemRef"], "w2");
    EXPECT_EQ(merged[1]["device"], "d2");
    // Same device, item, step and time: the record whose JSON text sorts greater stays.
    EXPECT_EQ(merged[2]["errs"], 4);
    EXPECT_EQ(mergeAttemptsJson("[]", "[]"), "[]");

    // The first pair names its type because the compiler cannot deduce one from the plain braces
    // after it. Bad text is tried on either side, including an array element without its fields
    // and an object in place of the array.
    for (const auto &[x, y] : {std::pair<std::string, std::string>{"[", "[]"},
                               {"[]", "[{}]"},
                               {"[]", R"({"itemRef":"w"})"},
                               {std::string("[]\0x", 4), "[]"}}) {
        EXPECT_EQ(errorOf([&x = x, &y = y] { mergeAttemptsJson(x, y); }).kind,
                  CoreError::Kind::Json)
            << x << y;
    }
}

TEST(ValidateRemoteConfig, AcceptedDocumentsGiveTheirVersion) {
    const StudyConfigHandle bundled = StudyConfigHandle::bundled();
    EXPECT_EQ(validateRemoteConfig(bundled.configJson()), bundled.version());
    // A partial document is merged into the built-in one; one without schemaVersion is migrated.
    EXPECT_EQ(validateRemoteConfig(R"({"schemaVersion":2,"configVersion":"2027.1"})"), "2027.1");
    EXPECT_EQ(validateRemoteConfig(R"({"configVersion":"old-1"})"), "old-1");
}

TEST(ValidateRemoteConfig, RefusedDocumentsFailWithConfigAndTheReason) {
    struct Case {
        std::string json;
        std::string detail; // exact, or the prefix when it ends with ": "
    };
    // The prefix tells the stage of refusal: "json" for unreadable text, "schema" for a wrong
    // version or a document that is not an object, "invalid" for a readable document with a value
    // out of range.
    const Case cases[] = {
        {R"({"evaluation":{"idleMs":0}})", "invalid: evaluation.idleMs phải > 0"},
        {R"({"schemaVersion":3})", "schema: "},
        {"not json", "json: "},
        {"[]", "schema: "},
        {std::string("{}\0garbage", 10), "json: text contains a NUL character"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const CoreError e = errorOf([&] { validateRemoteConfig(c.json); });
        EXPECT_EQ(e.kind, CoreError::Kind::Config);
        if (c.detail.ends_with(": "))
            EXPECT_TRUE(e.detail.starts_with(c.detail)) << e.detail;
        else
            EXPECT_EQ(e.detail, c.detail);
    }
    // The same reason reaches resolve as its fallback warning.
    const StudyConfigHandle r =
        StudyConfigHandle::resolve(std::string(R"({"evaluation":{"idleMs":0}})"), "");
    // Here the refusal does not throw: resolve still returns a handle, and its single warning ends
    // with the detail from the first row above.
    EXPECT_EQ(r.warnings(), std::vector<std::string>{"remote config bị loại, dùng bundle: invalid: "
                                                     "evaluation.idleMs phải > 0"});
}

TEST(CoreError, EqualAndHashedByCaseAndDetail) {
    const CoreError a{CoreError::Kind::Json, "x"}, b{CoreError::Kind::Config, "x"},
        c{CoreError::Kind::Json, "y"};
    // The fourth element equals a and is dropped, which needs equal errors to hash equally. a and
    // b differ only in kind, a and c only in detail, so three remain.
    const std::unordered_set<CoreError> set = {a, b, c, CoreError{CoreError::Kind::Json, "x"}};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.contains(CoreError{CoreError::Kind::Config, "x"}));
    EXPECT_EQ(a.errorDescription(), R"(CoreError.Json(detail: "x"))");
}
