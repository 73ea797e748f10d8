/*
 * Deterministic generator for choices that must repeat for the same seed and key. The two are
 * hashed into a start state, and each draw advances that state by an xorshift step, so a result
 * depends on how many draws came before it.
 */
#include "qw/rng.h"

namespace qw {

namespace {

constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t fnv_prime = 0x100000001b3ULL;
// xorshift has a fixed point at 0.
constexpr std::uint64_t zero_state = 0x9e3779b97f4a7c15ULL;

} // namespace

Rng::Rng(std::uint64_t state) : state_(state == 0 ? zero_state : state) {}

Rng Rng::for_item(std::uint64_t seed, std::string_view key) {
    std::uint64_t x = seed ^ fnv_offset;
    // The cast keeps bytes above 127 from being sign-extended into the upper bits.
    for (char c : key)
        x = (x ^ static_cast<unsigned char>(c)) * fnv_prime;
    return Rng(x);
}

std::uint64_t Rng::next_u64() {
    std::uint64_t x = state_;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    state_ = x;
    return x * 0x2545f4914f6cdd1dULL;
}

double Rng::next_f64() {
    // The top 53 bits fit a double exactly, so the result lies in [0, 1) and cannot round up to 1.
    return static_cast<double>(next_u64() >> 11) * 0x1.0p-53;
}

std::uint64_t Rng::below(std::uint64_t n) {
    // Zero returns 0 without a draw, so the state stays where it was.
    return n == 0 ? 0 : next_u64() % n;
}

} // namespace qw
