// Opening and sealing a 1 MB pack through the C interface.
#include "qw_ffi.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::uint8_t> kKey(32, 0x5A);
const std::string kAad = "packs/b1/unit-3.json";

// A JSON array of repeated records. Records are appended until the text reaches 1 << 20 =
// 1,048,576 bytes, so it ends less than one record above that; the comma after the last record
// then becomes the closing bracket, which keeps the length and makes the array well formed.
std::vector<std::uint8_t> megabyte_pack() {
    std::string text = "[";
    while (text.size() < (1 << 20))
        text += "{\"en\":\"an apple a day\",\"vi\":\"mỗi ngày một quả táo\"},";
    text.back() = ']';
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Casts the text to the byte pointer the C interface takes. It points into kAad, whose length is
// passed beside it.
const auto *aad() {
    return reinterpret_cast<const std::uint8_t *>(kAad.data());
}

void BM_SealPack1MB(benchmark::State &state) {
    auto plain = megabyte_pack();
    for (auto _ : state) {
        qw_status st{};
        qw_buf b = qw_seal_pack(kKey.data(), kKey.size(), plain.data(), plain.size(), aad(),
                                kAad.size(), &st);
        benchmark::DoNotOptimize(b.data);
        qw_buf_free(b);
    }
    // Throughput counts plain bytes, the pack before sealing.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
}
BENCHMARK(BM_SealPack1MB)->Unit(benchmark::kMillisecond);

void BM_OpenPack1MB(benchmark::State &state) {
    auto plain = megabyte_pack();
    // Sealed once before the loop, so its cost stays out of the timing.
    qw_status st{};
    qw_buf sealed =
        qw_seal_pack(kKey.data(), kKey.size(), plain.data(), plain.size(), aad(), kAad.size(), &st);
    for (auto _ : state) {
        qw_status os{};
        qw_buf b = qw_open_pack(kKey.data(), kKey.size(), sealed.data, sealed.len, aad(),
                                kAad.size(), &os);
        if (os.code != 0)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(b.data);
        qw_buf_free(b);
        qw_buf_free(os.message);
    }
    qw_buf_free(sealed);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
}
BENCHMARK(BM_OpenPack1MB)->Unit(benchmark::kMillisecond);

} // namespace
