/*
 * Holds localdb::readLogEntry to the answers of the nlohmann tree reader, so the table needs no
 * hand-written results. Each row goes through both readers, and a throw on the tree side leaves
 * its optional empty. One equality check then covers the entry read as well as the refusal. Rows
 * ending in a NUL are built apart, since the table holds C strings and would lose them.
 */
#include "Learner/LocalDB/RowReaders.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// A mastery-log row read without a tree reads and refuses as the tree reader does.
TEST(RowReaders, AMasteryLogRowReadsAsTheTreeReadsIt) {
    // For a repeated key nlohmann keeps the last value: 5 then "a" leaves "a" as the id, the
    // reverse leaves 5. The 18446744073709551616 row is 2^64, one past the largest 64-bit
    // unsigned, so the tree holds it as a double.
    const char *rows[] = {
        R"({"id": "a", "at": 12.5, "fromLevel": 1, "toLevel": 2, "reason": "0 lỗi", "isManual": false})",
        R"({"id": "a", "at": 12, "fromLevel": 1.0, "toLevel": 2, "reason": "", "isManual": true})",
        R"({"id": "a", "at": 1, "fromLevel": 1, "toLevel": 2, "reason": "r", "isManual": false, "x": {"y": [1, null]}})",
        R"({"id": 5, "id": "a", "at": 1, "fromLevel": 1, "toLevel": 2, "reason": "r", "isManual": false})",
        R"({"id": "a", "id": 5, "at": 1, "fromLevel": 1, "toLevel": 2, "reason": "r", "isManual": false})",
        R"({"id": "a", "at": 1, "fromLevel": 1.5, "toLevel": 2, "reason": "r", "isManual": false})",
        R"({"id": "a", "at": 1, "fromLevel": 4294967296, "toLevel": 2, "reason": "r", "isManual": false})",
        R"({"id": "a", "at": 1, "fromLevel": -3, "toLevel": 2, "reason": "r", "isManual": false})",
        R"({"id": "a", "at": "1", "fromLevel": 1, "toLevel": 2, "reason": "r", "isManual": false})",
        R"({"id": "a", "at": 1, "fromLevel": 1, "toLevel": 2, "reason": "r", "isManual": 0})",
        R"({"id": "a", "at": 1, "fromLevel": 1, "toLevel": 2, "reason": null, "isManual": false})",
        R"({"id": "a", "at": [1], "fromLevel": 1, "toLevel": 2, "reason": "r", "isManual": false})",
        R"({"id": "a", "at": 1, "fromLevel": 1, "toLevel": 2, "reason": "r"})",
        R"({"id": "a", "at": 18446744073709551616, "fromLevel": 1, "toLevel": 2, "reason": "r", "isManual": false})",
        "\xEF\xBB\xBF{\"id\": \"a\", \"at\": 1, \"fromLevel\": 1, \"toLevel\": 2, \"reason\": "
        "\"r\", \"isManual\": false}",
        "{\"id\": \"a\", \"at\": 1, \"fromLevel\": 1, \"toLevel\": 2, \"reason\": \"\xC3\x28\", "
        "\"isManual\": false}",
        R"({"id": "a", "at": 1, "fromLevel": 1, "toLevel": 2, "reason": "r", "isManual": false} x)",
        R"([{"id": "a"}])",
        R"("a")",
        R"({"id": "a",)",
        "",
    };
    for (const char *text : rows) {
        SCOPED_TRACE(text);
        // Declared inside the loop, so a row that throws cannot inherit the entry of the row
        // before it.
        std::optional<masteryv2::MasteryLogEntry> tree;
        try {
            tree = nlohmann::json::parse(text).get<masteryv2::MasteryLogEntry>();
        } catch (const std::exception &) {
        }
        // Two empty optionals compare equal, and an empty one never equals a filled one.
        EXPECT_EQ(localdb::readLogEntry(text), tree);
    }
    // A NUL after the row, alone or with more after it, is refused as the tree reader refuses it.
    for (const std::string &tail : {std::string(1, '\0'), std::string("\0 x", 3)})
        EXPECT_FALSE(localdb::readLogEntry(std::string(rows[0]) + tail)) << tail.size();
}

} // namespace
