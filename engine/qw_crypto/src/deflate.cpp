#include "qw/pack.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace qw {

namespace {

// Raw DEFLATE streams: negative window bits mean no zlib header or trailer.
constexpr int kRawWindowBits = -15;
constexpr std::size_t kSlice = 1 << 16;

// Hands zlib the next part of `data` once it has used up the last; zlib counts in 32 bits.
void feed_input(z_stream &zs, ByteView data, std::size_t &in_at) {
    if (zs.avail_in == 0 && in_at < data.size()) {
        std::size_t n = std::min<std::size_t>(data.size() - in_at, UINT_MAX);
        zs.next_in = const_cast<Bytef *>(data.data() + in_at);
        zs.avail_in = static_cast<uInt>(n);
        in_at += n;
    }
}

// zlib's own buffers hold plaintext too (the window keeps the last 32 KiB of output): they are
// wiped before they are freed. Each block keeps its size in front of it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

voidpf wiping_alloc(voidpf, uInt items, uInt size) {
    const std::size_t n = std::size_t{items} * size;
    auto *block = static_cast<unsigned char *>(std::malloc(kHeader + n));
    if (block == nullptr)
        return Z_NULL;
    std::memcpy(block, &n, sizeof n);
    return block + kHeader;
}

void wiping_free(voidpf, voidpf address) {
    if (address == Z_NULL)
        return;
    auto *block = static_cast<unsigned char *>(address) - kHeader;
    std::size_t n = 0;
    std::memcpy(&n, block, sizeof n);
    wipe({static_cast<std::uint8_t *>(address), n});
    std::free(block);
}

// Every byte `b` ever held, up to its capacity.
void wipe_all(Bytes &b) {
    b.resize(b.capacity());
    wipe(b);
}

// Makes room for `size` bytes. A larger buffer is made by hand, so the old one, which holds
// plaintext, is wiped rather than left to the allocator as it is.
void grow_to(Bytes &out, std::size_t size) {
    if (size <= out.capacity()) {
        out.resize(size);
        return;
    }
    Bytes bigger;
    bigger.reserve(std::max(size, out.capacity() * 2));
    bigger.assign(out.begin(), out.end());
    bigger.resize(size);
    wipe_all(out);
    out = std::move(bigger);
}

} // namespace

Bytes inflate_raw(ByteView data, std::size_t max_size) {
    z_stream zs{};
    zs.zalloc = wiping_alloc;
    zs.zfree = wiping_free;
    if (inflateInit2(&zs, kRawWindowBits) != Z_OK)
        throw CryptoError(CryptoError::Kind::Decompress);
    struct End {
        z_stream &zs;
        ~End() { inflateEnd(&zs); }
    } end{zs};

    Bytes out;
    try {
        std::size_t in_at = 0;
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            feed_input(zs, data, in_at);
            if (out.size() >= max_size + 1) // one byte past the cap proves it is exceeded
                throw CryptoError(CryptoError::Kind::Decompress);
            std::size_t room = std::min(kSlice, max_size + 1 - out.size());
            std::size_t at = out.size();
            grow_to(out, at + room);
            zs.next_out = out.data() + at;
            zs.avail_out = static_cast<uInt>(room);
            rc = inflate(&zs, Z_NO_FLUSH);
            out.resize(at + (room - zs.avail_out));
            if (rc == Z_STREAM_END)
                break;
            if (rc == Z_BUF_ERROR && zs.avail_in == 0 && in_at == data.size())
                throw CryptoError(CryptoError::Kind::Decompress); // input ended mid-stream
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw CryptoError(CryptoError::Kind::Decompress);
        }
        if (out.size() > max_size)
            throw CryptoError(CryptoError::Kind::Decompress);
        // Bytes after the end of the stream are not part of a bundle.
        if (zs.avail_in != 0 || in_at != data.size())
            throw CryptoError(CryptoError::Kind::Decompress);
    } catch (...) {
        wipe_all(out); // no partial plaintext is left behind
        throw;
    }
    return out;
}

Bytes deflate_raw(ByteView data) {
    z_stream zs{};
    zs.zalloc = wiping_alloc;
    zs.zfree = wiping_free;
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawWindowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw CryptoError(CryptoError::Kind::Encrypt);
    struct End {
        z_stream &zs;
        ~End() { deflateEnd(&zs); }
    } end{zs};
    Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())));
    std::size_t in_at = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        feed_input(zs, data, in_at);
        if (zs.total_out >= out.size())
            out.resize(out.size() * 2 + 64);
        std::size_t at = zs.total_out;
        std::size_t room = std::min<std::size_t>(out.size() - at, UINT_MAX);
        zs.next_out = out.data() + at;
        zs.avail_out = static_cast<uInt>(room);
        rc = deflate(&zs, in_at == data.size() ? Z_FINISH : Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw CryptoError(CryptoError::Kind::Encrypt);
    }
    out.resize(zs.total_out);
    return out;
}

} // namespace qw
