#pragma once

// The key confusions the learner makes most often.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace appqueries {

// Up to six (pair, count) entries: by count, highest first, then by pair text.
std::vector<std::pair<std::string, std::int64_t>>
topConfusions(const std::map<std::string, std::int64_t> &keyConfusions);

} // namespace appqueries
