/*
 * Checks what sealing and opening promise their callers: which framing a run of bytes is taken
 * for, that sealed bytes open to the same plaintext under the same key and associated data, and
 * which error text comes out otherwise. Opening goes by the detected framing, so the pass-through
 * and short-data cases rest on the rules set by the detection table. The deflate cases go one
 * layer further: they inflate what was opened and hold the result to a size limit.
 */
#include "qw/pack.h"

#include <gtest/gtest.h>

#include "bytes_fixture.h"

#include <sstream>
#include <string>

namespace {

using qw::Bytes;
using qw::CryptoError;
using qw::Framing;

using qw::test::text;

// Tests pick a key by its fill byte alone: key(1) and key(2) are different keys of the required 32
// bytes.
qw::SecretKey key(std::uint8_t fill) {
    return qw::SecretKey::from_bytes(Bytes(32, fill));
}

// The error an action throws, or none.
template <class F> std::string error_of(F &&f) {
    // Any other exception type passes through and fails the test, so a wrong kind of error cannot
    // be mistaken for "none".
    try {
        f();
    } catch (const CryptoError &e) {
        return e.message();
    }
    return "none";
}

TEST(SecretKey, SizeAndPrintedForm) {
    EXPECT_EQ(error_of([] { qw::SecretKey::from_bytes(Bytes(31, 1)); }), "khoá phải dài 32 byte");
    EXPECT_EQ(error_of([] { qw::SecretKey::from_bytes(Bytes(33, 1)); }), "khoá phải dài 32 byte");
    auto k = key(0xAB);
    std::ostringstream os;
    os << k;
    EXPECT_EQ(os.str(), "SecretKey(***)");
    EXPECT_EQ(k.to_string(), "SecretKey(***)");
    auto a = qw::SecretKey::generate(), b = qw::SecretKey::generate();
    EXPECT_FALSE(std::equal(a.bytes().begin(), a.bytes().end(), b.bytes().begin()));
}

// A magic is matched in exact case at the very start and needs nothing after it. Other data is
// plain JSON if, past one byte order mark and blanks, it starts with a brace or bracket and all of
// it is valid UTF-8. What remains is a combined box.
TEST(Pack, Detect) {
    struct Case {
        std::string data;
        Framing framing;
    } cases[] = {
        {"QWE1xyz", Framing::Qwe1},
        {"QWC1", Framing::Qwc1},
        {"  \t\r\n\f{\"a\":1}", Framing::PlainJson},
        {"\xEF\xBB\xBF[1]", Framing::PlainJson},
        {"\xEF\xBB\xBF \n[\"tiếng Việt\"]", Framing::PlainJson},
        {"{\xFF", Framing::CombinedBox},                      // not UTF-8
        {"{\xC0\xAF}", Framing::CombinedBox},                 // overlong
        {"{\xED\xA0\x80}", Framing::CombinedBox},             // surrogate
        {"{\xE1\xBB", Framing::CombinedBox},                  // cut inside a character
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", Framing::CombinedBox}, // only one mark is skipped
        {"", Framing::CombinedBox},
        {"   ", Framing::CombinedBox},
        {"x{}", Framing::CombinedBox},
        {"qwe1{}", Framing::CombinedBox},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(qw::detect(text(c.data)), c.framing);
    }
}

TEST(Pack, PlainJsonPassesThroughUnchanged) {
    // The lone brace passes too: the data is recognised by its start and encoding, not parsed.
    for (std::string s : {"  {\"a\":1}", "\xEF\xBB\xBF[1,2]", "{"}) {
        EXPECT_EQ(qw::open(key(1), text(s), text("any/path")), text(s));
        EXPECT_EQ(qw::seal(key(1), Framing::PlainJson, text(s), {}), text(s));
    }
}

TEST(Pack, SealedFramingsRoundTripAndBindTheAad) {
    const Bytes plain = text("{\"units\":[\"táo\"]}");
    const struct {
        Framing framing;
        std::string magic;
    } framings[] = {{Framing::Qwc1, "QWC1"}, {Framing::Qwe1, "QWE1"}, {Framing::CombinedBox, ""}};
    for (const auto &f : framings) {
        SCOPED_TRACE(f.magic);
        Bytes sealed = qw::seal(key(1), f.framing, plain, text("packs/a.json"));
        // 28 is a 12-byte nonce plus a 16-byte tag. The plaintext has 18 bytes, as á takes two, so
        // QWC1 gives 18 + 28 + 4 = 50 and the combined box 46.
        EXPECT_EQ(sealed.size(), plain.size() + 28 + f.magic.size());
        EXPECT_EQ(std::string(sealed.begin(), sealed.begin() + f.magic.size()), f.magic);
        EXPECT_EQ(qw::detect(sealed), f.framing);
        // Sealing must draw a fresh nonce, so the same input gives different bytes each time.
        EXPECT_NE(sealed, qw::seal(key(1), f.framing, plain, text("packs/a.json")));
        EXPECT_EQ(qw::open(key(1), sealed, text("packs/a.json")), plain);
        EXPECT_EQ(error_of([&] { qw::open(key(2), sealed, text("packs/a.json")); }),
                  "giải mã hoặc kiểm toàn vẹn thất bại");
        std::string other_aad = error_of([&] { qw::open(key(1), sealed, text("packs/b.json")); });
        if (f.framing == Framing::CombinedBox)
            EXPECT_EQ(other_aad, "none") << "the combined box has no associated data";
        else
            EXPECT_EQ(other_aad, "giải mã hoặc kiểm toàn vẹn thất bại");
    }
}

TEST(Pack, ShortData) {
    const char *too_short = "dữ liệu quá ngắn";
    EXPECT_EQ(error_of([] { qw::open(key(1), {}, {}); }), too_short);
    // The magic does not count towards the 28 bytes needed, so 4 + 27 = 31 bytes are still one
    // short.
    EXPECT_EQ(error_of([] { qw::open(key(1), text("QWE1" + std::string(27, 'x')), {}); }),
              too_short);
    EXPECT_EQ(error_of([] { qw::open(key(1), text("QWC1"), {}); }), too_short);
    EXPECT_EQ(error_of([] { qw::open(key(1), text("{\xFF"), {}); }), too_short);
    // FF is not UTF-8, so the brace does not make this JSON. Its 42 bytes are enough for a
    // combined box, which then fails at the tag.
    EXPECT_EQ(error_of([] { qw::open(key(1), text("{\xFF" + std::string(40, 'x')), {}); }),
              "giải mã hoặc kiểm toàn vẹn thất bại");
}

TEST(Pack, CombinedBoxFromSeparateAesGcm) {
    // Built with the detached primitive: nonce | ciphertext | tag, no associated data.
    const Bytes k(32, 9), nonce(12, 3), plain = text("hello pack");
    Bytes ct;
    qw::AeadTag tag{};
    ASSERT_EQ(qw::aead_seal(qw::Aead::Aes256Gcm, k, nonce, plain, {}, ct, tag),
              qw::CryptoStatus::Ok);
    Bytes box = nonce;
    box.insert(box.end(), ct.begin(), ct.end());
    box.insert(box.end(), tag.begin(), tag.end());
    EXPECT_EQ(qw::open(qw::SecretKey::from_bytes(k), box, text("whatever")), plain);
}

TEST(Pack, DeflateBundles) {
    std::string body;
    for (int i = 0; i < 2000; ++i)
        body += "{\"en\":\"apple\",\"vi\":\"quả táo\"},";
    Bytes sealed = qw::seal(key(4), Framing::Qwc1, qw::deflate_raw(text(body)), text("b"));
    EXPECT_EQ(qw::open_deflate_bundle(key(4), sealed, text("b")), text(body));

    // Deflating nothing still yields a stream with an end marker. That differs from zero bytes of
    // input, which are refused below.
    Bytes empty_stream = qw::deflate_raw({});
    EXPECT_TRUE(qw::inflate_raw(empty_stream).empty());

    const char *fail = "giải nén thất bại";
    Bytes whole = qw::deflate_raw(text(body));
    Bytes cut(whole.begin(), whole.begin() + whole.size() / 2);
    Bytes trailing = whole;
    trailing.push_back(0);
    // The text fails at once: the low bits of 'n' (6E) name the reserved block type 3. The last
    // two bundles lack their end or carry a byte after it.
    for (const Bytes &bad : {Bytes{}, text("not deflate at all"), cut, trailing}) {
        EXPECT_EQ(error_of([&] { qw::inflate_raw(bad); }), fail);
        EXPECT_EQ(error_of([&] {
                      // The bad stream is sealed correctly, so authentication passes and the error
                      // comes from inflating.
                      qw::open_deflate_bundle(key(4), qw::seal(key(4), Framing::Qwe1, bad, {}), {});
                  }),
                  fail);
    }
    // The cap: exactly at the limit is fine, one byte more is refused.
    EXPECT_EQ(qw::inflate_raw(whole, body.size()).size(), body.size());
    EXPECT_EQ(error_of([&] { qw::inflate_raw(whole, body.size() - 1); }), fail);
}

TEST(Pack, DeflateBombStopsAtTheCap) {
    // One byte over the default cap, which applies because inflate_raw is called without a limit
    // below.
    Bytes zeros(qw::kMaxInflatedSize + 1, 0);
    Bytes bomb = qw::deflate_raw(zeros);
    EXPECT_LT(bomb.size(), 200000u);
    EXPECT_EQ(error_of([&] { qw::inflate_raw(bomb); }), "giải nén thất bại");
}

} // namespace
