/*
 * Sends broken, oddly shaped and very large texts through the exported functions that read
 * documents, and checks that each call returns with a status from its own small set of codes. The
 * same bytes go to the JSON readers as C strings and to the pack reader as data with a length.
 */
#include "ffi_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Texts no document reader should accept, of every shape a caller could send.
std::vector<std::string> bad_texts() {
    std::vector<std::string> out = {
        "",
        "{",
        "[",
        "\"",
        "nul\x01l",
        "\xFF\xFE",
        "{\"a\":\"\xC3\"}",
        "{\"n\":1e999}",
        "123",
        "null",
        "true",
        "\"text\"",
        "[1,2,3]",
        "{\"a\":[{\"b\":[{\"c\":null}]}]}",
        "{\"type\":5}",
        "{\"n\":-99999999999999999999}",
    };
    // Deep nesting would exhaust the stack of a parser that recurses without a limit.
    out.push_back(std::string(100000, '['));
    out.push_back(std::string(1 << 20, ' ') + "{");
    std::string big = "[";
    for (int i = 0; i < 20000; ++i)
        big += "{\"x\":\"" + std::string(10, 'y') + "\"},";
    // Overwrites the last comma, so this large array is well formed and tests size alone.
    big.back() = ']';
    out.push_back(big);
    return out;
}

TEST(FfiBadInput, DocumentReadersAnswerWithAStatus) {
    for (const std::string &text : bad_texts()) {
        // Cut to 40 bytes, as some texts run to a megabyte.
        SCOPED_TRACE(text.substr(0, 40));
        const char *t = text.c_str();
        {
            Status st;
            qw_config *c = qw_config_resolve(t, t, &st);
            // Several texts are valid JSON, so either outcome is allowed, but handle and code must
            // agree: null goes with 1, a handle with 0.
            if (c == nullptr)
                EXPECT_EQ(st.code(), 1);
            else
                EXPECT_EQ(st.code(), 0);
            qw_config_free(c);
        }
        {
            Status st;
            qw_stage_of_stat(t, &st);
            EXPECT_TRUE(st.code() == 0 || st.code() == 1);
            // The message must be empty on success and filled on failure.
            EXPECT_EQ(st.code() == 0, st.st.message.len == 0);
        }
        {
            Status st;
            std::string merged = take(qw_merge_attempts_json(t, "[]", &st));
            EXPECT_TRUE(st.code() == 0 || st.code() == 1);
        }
        {
            Status st;
            // An object of unknown keys merges over the built-in copy and is accepted.
            std::string version = take(qw_validate_remote_config(t, &st));
            EXPECT_TRUE(st.code() <= 2) << st.code();
            EXPECT_EQ(st.code() == 0, !version.empty());
        }
        {
            Status st;
            // The key has the required 32 bytes, so a failure comes from the data and not from the
            // key check.
            const std::vector<std::uint8_t> key(32, 3);
            take(qw_open_pack(key.data(), key.size(),
                              reinterpret_cast<const std::uint8_t *>(text.data()), text.size(),
                              reinterpret_cast<const std::uint8_t *>(text.data()), text.size(),
                              &st));
            EXPECT_TRUE(st.code() == 0 || st.code() == 3);
        }
    }
}

} // namespace
