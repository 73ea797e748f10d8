/*
 * Exports the engine calls that need no handle: statistics, merging, config validation and packs.
 * Each body runs inside guarded(), so argument checks and engine errors alike end up in the
 * status.
 */
#include "ffi_support.h"

#include "qw/attempt_merge.h"
#include "qw/config_resolver.h"
#include "qw/memory.h"

using qw::ffi::guarded;
using qw::ffi::make_buf;
using qw::ffi::required_text;

namespace {

// A NULL pointer gives an empty view whatever len says, so the length is not trusted with it.
qw::ByteView bytes(const uint8_t *p, size_t len) {
    return p == nullptr ? qw::ByteView() : qw::ByteView(p, len);
}

// Copies the result out and wipes the engine's copy of an opened pack.
qw_buf take_plain(qw::Bytes &plain) {
    // The destructor runs after make_buf() has copied the bytes, and also when that copy throws,
    // so the engine's plaintext is wiped on both paths.
    struct Wipe {
        qw::Bytes &b;
        ~Wipe() { qw::wipe(b); }
    } wipe{plain};
    return make_buf(plain.data(), plain.size());
}

} // namespace

extern "C" {

// Returns 0 on failure, so the caller has to look at st to know whether the value counts.
uint8_t qw_stage_of_stat(const char *stat_json, qw_status *st) {
    return guarded<uint8_t>(st, 0,
                            [&] { return qw::stage_of_stat(required_text(stat_json)).value(); });
}

qw_buf qw_merge_attempts_json(const char *a, const char *b, qw_status *st) {
    return guarded(st, qw_buf{nullptr, 0}, [&] {
        return make_buf(qw::merge_attempts_json(required_text(a), required_text(b)));
    });
}

qw_buf qw_validate_remote_config(const char *json, qw_status *st) {
    return guarded(st, qw_buf{nullptr, 0},
                   [&] { return make_buf(qw::validate_remote_config(required_text(json))); });
}

qw_buf qw_open_pack(const uint8_t *key, size_t key_len, const uint8_t *data, size_t data_len,
                    const uint8_t *aad, size_t aad_len, qw_status *st) {
    return guarded(st, qw_buf{nullptr, 0}, [&] {
        // The key copy lives in the SecretKey, which wipes itself when the call ends.
        auto k = qw::SecretKey::from_bytes(bytes(key, key_len));
        // Decryption needs the same aad that was given when sealing. A CryptoError here leaves as
        // code 3 with an empty buffer.
        qw::Bytes plain = qw::open(k, bytes(data, data_len), bytes(aad, aad_len));
        return take_plain(plain);
    });
}

qw_buf qw_seal_pack(const uint8_t *key, size_t key_len, const uint8_t *plain, size_t plain_len,
                    const uint8_t *aad, size_t aad_len, qw_status *st) {
    return guarded(st, qw_buf{nullptr, 0}, [&] {
        auto k = qw::SecretKey::from_bytes(bytes(key, key_len));
        // The result is ciphertext, so it is copied out without the wipe that take_plain() does.
        qw::Bytes sealed =
            qw::seal(k, qw::Framing::Qwc1, bytes(plain, plain_len), bytes(aad, aad_len));
        return make_buf(sealed.data(), sealed.size());
    });
}

} // extern "C"
