// Plaintext never reaches the allocator unwiped: not when authentication fails, and not in the
// buffers made while a bundle is inflated. The program's operator delete is replaced here, so
// that every block freed while a test watches is searched for the secret text.
#include "qw/pack.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kSecret = "SECRET-lesson-7f3a9c-answer-key";

std::atomic<bool> watching{false};
std::atomic<int> unwiped{0};

void check_freed(void *p) {
    if (p == nullptr || !watching.load())
        return;
    const std::string_view block(static_cast<const char *>(p), malloc_usable_size(p));
    if (block.find(kSecret) != std::string_view::npos)
        unwiped.fetch_add(1);
}

// Counts the freed blocks that still held the secret while `f` ran.
template <class F> int unwiped_blocks(F &&f) {
    unwiped = 0;
    watching = true;
    try {
        f();
    } catch (...) {
        watching = false;
        throw;
    }
    watching = false;
    return unwiped.load();
}

// A plaintext far larger than one inflate slice, with the secret all through it.
qw::Bytes secret_text() {
    std::string s;
    for (int i = 0; s.size() < 300'000; ++i) {
        s += kSecret;
        s += std::to_string(i * 7919 % 1000);
    }
    return qw::Bytes(s.begin(), s.end());
}

qw::SecretKey key() {
    return qw::SecretKey::from_bytes(qw::Bytes(32, 0x5a));
}

qw::Bytes path(std::string_view p) {
    return qw::Bytes(p.begin(), p.end());
}

} // namespace

// new and delete in a matching pair over malloc and free.
void *operator new(std::size_t n) {
    if (void *p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept {
    check_freed(p);
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept {
    check_freed(p);
    std::free(p);
}

namespace {

TEST(Wiping, TheWatchSeesAnUnwipedBlock) {
    const qw::Bytes plain = secret_text();
    EXPECT_GT(unwiped_blocks([&] { qw::Bytes copy = plain; }), 0);
}

TEST(Wiping, PlaintextThatFailsAuthenticationIsWiped) {
    const qw::Bytes plain = secret_text();
    for (qw::Framing f : {qw::Framing::Qwc1, qw::Framing::Qwe1, qw::Framing::CombinedBox}) {
        SCOPED_TRACE(static_cast<int>(f));
        qw::Bytes sealed = qw::seal(key(), f, plain, path("packs/a.json"));
        sealed.back() ^= 1; // the tag no longer matches
        int found = unwiped_blocks(
            [&] { EXPECT_THROW(qw::open(key(), sealed, path("packs/a.json")), qw::CryptoError); });
        EXPECT_EQ(found, 0);
    }
}

TEST(Wiping, BuffersOfAnInflatedBundleAreWiped) {
    const qw::Bytes plain = secret_text();
    const qw::Bytes sealed =
        qw::seal(key(), qw::Framing::Qwe1, qw::deflate_raw(plain), path("packs/b.bin"));
    qw::Bytes opened;
    EXPECT_EQ(unwiped_blocks(
                  [&] { opened = qw::open_deflate_bundle(key(), sealed, path("packs/b.bin")); }),
              0);
    EXPECT_EQ(opened, plain);
}

TEST(Wiping, PartOfABundleThatFailsToInflateIsWiped) {
    const qw::Bytes plain = secret_text();
    qw::Bytes packed = qw::deflate_raw(plain);
    packed.resize(packed.size() - 8); // the stream ends early
    const qw::Bytes sealed = qw::seal(key(), qw::Framing::Qwc1, packed, path("packs/c.bin"));
    int found = unwiped_blocks([&] {
        EXPECT_THROW(qw::open_deflate_bundle(key(), sealed, path("packs/c.bin")), qw::CryptoError);
    });
    EXPECT_EQ(found, 0);
}

} // namespace
