#include "Foundation/SharedText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using foundation::SharedText;

TEST(SharedText, EqualTextsShareOneCopyAndReadAsTheirString) {
    const std::string reason = "0 lỗi, gợi ý Chữ đầu";
    SharedText a(reason);
    SharedText b = std::string_view(reason);
    SharedText other = "1 lỗi";
    EXPECT_EQ(&a.str(), &b.str());
    EXPECT_NE(&a.str(), &other.str());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, reason);
    EXPECT_EQ(a, "0 lỗi, gợi ý Chữ đầu");
    EXPECT_NE(a, other);
    const std::string &asString = a;
    EXPECT_EQ(asString, reason);
    std::ostringstream printed;
    printed << a;
    EXPECT_EQ(printed.str(), reason);

    SharedText none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none, "");
    EXPECT_EQ(SharedText(""), none);

    // Moved and assigned texts keep their characters; the moved-from one is empty.
    SharedText moved = std::move(a);
    EXPECT_EQ(moved, reason);
    EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move): a moved-from text is empty
    b = other;
    EXPECT_EQ(b, "1 lỗi");
    b = b;
    EXPECT_EQ(b, "1 lỗi");
}

// The last copy dropped frees the text; one made again afterwards is whole. Threads make, copy
// and drop the same few texts at once.
TEST(SharedText, TextsComeAndGoOnManyThreads) {
    {
        SharedText once("dropped at once");
    }
    EXPECT_EQ(SharedText("dropped at once"), "dropped at once");

    const std::vector<std::string> reasons = {"Bạn sửa 1 → 4 bằng Alt+4", "0 lỗi", "2 lỗi",
                                              "Hoàn thành lượt gõ"};
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                const std::string &want = reasons[std::size_t(i + t) % reasons.size()];
                SharedText made(want);
                SharedText copy = made;
                made = SharedText();
                if (copy != want)
                    ++wrong[std::size_t(t)];
            }
        });
    for (auto &thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(wrong[std::size_t(t)], 0) << "thread " << t;
}

} // namespace
