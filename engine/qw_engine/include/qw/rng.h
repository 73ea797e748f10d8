#pragma once

// The seeded generator behind every random choice of a study session (whether a quiz step takes
// place, the order of quiz options), so that equal seeds give equal sessions. xorshift64* over
// one 64-bit word, seeded by FNV-1a of the key's bytes over the seed. Not for secrets.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace qw {

class Rng {
public:
    // A generator whose state is exactly `state` (0 is taken as the nonzero fallback word).
    explicit Rng(std::uint64_t state);

    // x = seed ^ FNV offset basis, then x = (x ^ byte) * FNV prime for each byte of the key.
    static Rng for_item(std::uint64_t seed, std::string_view key);

    std::uint64_t next_u64();
    // In [0, 1), from the top 53 bits of next_u64.
    double next_f64();
    // next_u64 % n; 0 without a draw when n is 0.
    std::uint64_t below(std::uint64_t n);

    // Fisher-Yates from the last index down: swaps i with below(i + 1).
    template <class T> void shuffle(std::vector<T> &v) {
        for (std::size_t i = v.size(); i-- > 1;) {
            auto j = static_cast<std::size_t>(below(i + 1));
            if (j != i)
                std::swap(v[i], v[j]);
        }
    }

    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

} // namespace qw
