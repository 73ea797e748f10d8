// Helpers shared by the model tests.
#pragma once

#include "qw/core_error.h"
#include "qw/json_reader.h"
#include "qw/json_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace qw::test {

// Writes v, reads the text back and writes again: the value and the text must survive.
template <class T> void expect_round_trip(const T &v, const std::string &text) {
    EXPECT_EQ(to_json_text(v), text);
    T back = read_json<T>(text);
    EXPECT_TRUE(back == v) << text;
    EXPECT_EQ(to_json_text(back), text);
}

// The detail of the json error fn throws; "(no error)" when it throws none.
std::string json_error(auto &&fn) {
    try {
        fn();
    } catch (const CoreError &e) {
        EXPECT_EQ(e.kind(), CoreError::Kind::Json);
        return e.detail();
    }
    return "(no error)";
}

} // namespace qw::test
