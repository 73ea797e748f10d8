/*
 * Copies the counts out of the map, sorts them and cuts the list.
 */
#include "App/Queries/Confusions.h"

#include <algorithm>

namespace appqueries {

std::vector<std::pair<std::string, std::int64_t>>
topConfusions(const std::map<std::string, std::int64_t> &keyConfusions) {
    std::vector<std::pair<std::string, std::int64_t>> entries(keyConfusions.begin(),
                                                              keyConfusions.end());
    // The map hands over its entries in key order, and a stable sort keeps that order among equal
    // counts.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    if (entries.size() > 6) {
        entries.resize(6);
    }
    return entries;
}

} // namespace appqueries
