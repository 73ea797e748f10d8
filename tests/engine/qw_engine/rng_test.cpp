#include "qw/rng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace qw {
namespace {

TEST(Rng, ForItemSeedsWithFnv1a) {
    struct Case {
        std::uint64_t seed;
        const char *key;
        std::uint64_t state;
    };
    const Case cases[] = {
        {0, "", 0xcbf29ce484222325ULL},
        {0, "a", 0xaf63dc4c8601ec8cULL},
        {0, "foobar", 0x85944171f73967e8ULL},
        // The seed is folded into the offset basis.
        {0xcbf29ce484222325ULL, "", 0x9e3779b97f4a7c15ULL}, // zero state is replaced
        {1, "", 0xcbf29ce484222324ULL},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rng::for_item(c.seed, c.key).state(), c.state) << c.seed << " " << c.key;
}

TEST(Rng, Xorshift64StarSequence) {
    Rng a = Rng::for_item(0, "a");
    EXPECT_EQ(a.next_u64(), 0x700f5cc07be5b4e6ULL);
    EXPECT_EQ(Rng::for_item(0, "a").next_f64(), 0.4377344102794243);

    Rng one(1);
    EXPECT_EQ(one.next_u64(), 0x47e4ce4b896cdd1dULL);
    EXPECT_EQ(one.state(), 0x2000001ULL);

    // Equal seeds and keys give equal sequences; another key another one.
    Rng x = Rng::for_item(42, "apple"), y = Rng::for_item(42, "apple"),
        z = Rng::for_item(42, "apples");
    bool differs = false;
    for (int i = 0; i < 8; ++i) {
        auto v = x.next_u64();
        EXPECT_EQ(v, y.next_u64());
        differs = differs || v != z.next_u64();
    }
    EXPECT_TRUE(differs);

    // next_f64 stays in [0, 1).
    Rng f(0xffffffffffffffffULL);
    for (int i = 0; i < 1000; ++i) {
        double d = f.next_f64();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
}

TEST(Rng, BelowAndShuffle) {
    Rng r(1);
    EXPECT_EQ(r.below(0), 0u);
    EXPECT_EQ(r.state(), 1u); // no draw
    EXPECT_EQ(r.below(1), 0u);
    EXPECT_EQ(r.state(), 0x2000001ULL);
    Rng s(1);
    EXPECT_EQ(s.below(1000), 0x47e4ce4b896cdd1dULL % 1000);

    std::vector<int> one{7};
    Rng t(1);
    t.shuffle(one);
    EXPECT_EQ(t.state(), 1u); // one element draws nothing
    EXPECT_EQ(one, std::vector<int>{7});

    // From the last index down, each swap with below(i + 1): reproduce by hand.
    std::vector<int> v(6);
    std::iota(v.begin(), v.end(), 0);
    std::vector<int> expected = v;
    Rng u = Rng::for_item(9, "k"), w = Rng::for_item(9, "k");
    u.shuffle(v);
    for (std::size_t i = expected.size() - 1; i >= 1; --i)
        std::swap(expected[i], expected[w.below(i + 1)]);
    EXPECT_EQ(v, expected);
    EXPECT_EQ(u.state(), w.state());
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

} // namespace
} // namespace qw
