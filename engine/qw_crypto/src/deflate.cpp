#include "qw/pack.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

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

} // namespace

Bytes inflate_raw(ByteView data, std::size_t max_size) {
    z_stream zs{};
    if (inflateInit2(&zs, kRawWindowBits) != Z_OK)
        throw CryptoError(CryptoError::Kind::Decompress);
    struct End {
        z_stream &zs;
        ~End() { inflateEnd(&zs); }
    } end{zs};

    Bytes out;
    std::size_t in_at = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        feed_input(zs, data, in_at);
        if (out.size() >= max_size + 1) // one byte past the cap proves it is exceeded
            throw CryptoError(CryptoError::Kind::Decompress);
        std::size_t room = std::min(kSlice, max_size + 1 - out.size());
        std::size_t at = out.size();
        out.resize(at + room);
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
    return out;
}

Bytes deflate_raw(ByteView data) {
    z_stream zs{};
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
