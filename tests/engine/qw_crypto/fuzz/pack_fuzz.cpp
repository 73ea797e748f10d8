// libFuzzer target: sealed packs.
// - Any bytes given to `open` either open or fail with a CryptoError, nothing else.
// - A pack sealed in a framed or combined form opens to its plaintext, and with one byte
//   changed it never opens to anything but those very bytes (a change can only make it look
//   like plain JSON, which is handed back as it stands).
// The first byte picks the framing and the byte to change, the rest is the plaintext.
#include "qw/pack.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    static const qw::SecretKey key = qw::SecretKey::from_bytes(qw::Bytes(32, 0x42));
    static const qw::Bytes aad = {'p', 'a', 'c', 'k', 's', '/', 'x'};
    const qw::ByteView plain(data + 1, size - 1);

    try {
        qw::open(key, plain, aad);
        qw::open_deflate_bundle(key, plain, aad);
    } catch (const qw::CryptoError &) {
    }

    const qw::Framing framings[] = {qw::Framing::Qwc1, qw::Framing::Qwe1, qw::Framing::CombinedBox};
    const qw::Framing framing = framings[data[0] % 3];
    qw::Bytes sealed = qw::seal(key, framing, plain, aad);
    if (qw::open(key, sealed, aad) != qw::Bytes(plain.begin(), plain.end())) {
        std::fprintf(stderr, "a sealed pack does not open to its plaintext\n");
        __builtin_trap();
    }
    const std::size_t at = (static_cast<std::size_t>(data[0]) * 131 + size) % sealed.size();
    sealed[at] ^= static_cast<std::uint8_t>(1u << (data[0] % 8));
    try {
        if (qw::open(key, sealed, aad) != sealed) {
            std::fprintf(stderr, "a pack with byte %zu changed opened\n", at);
            __builtin_trap();
        }
    } catch (const qw::CryptoError &) {
    }
    return 0;
}
