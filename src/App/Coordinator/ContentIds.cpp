/*
 * Reads meaning out of ids by plain text rules: which lesson a unit belongs to, which lessons an
 * item names, what a guest may open and which file holds a lesson. The functions keep no state and
 * can be called in any order. lessonFile inserts the id as it stands, so isSafeId has to accept an
 * outside id first.
 */
#include "App/Coordinator/ContentIds.h"

#include <cctype>

namespace app {

bool isSafeId(std::string_view id) {
    if (id.empty() || id.find("..") != std::string_view::npos)
        return false;
    for (const char c : id) {
        const auto u = static_cast<unsigned char>(c);
        // isalnum follows the locale and may accept bytes above 0x7F; the second test keeps the
        // rule to ASCII.
        if (!(std::isalnum(u) && u < 0x80) && c != '_' && c != '.' && c != '-')
            return false;
    }
    return true;
}

std::string lessonIdOf(std::string_view unitID) {
    const auto cut = unitID.find("-u");
    return std::string(cut == std::string_view::npos ? unitID : unitID.substr(0, cut));
}

namespace {

// The parts of `text` split at ":", empty parts dropped.
std::vector<std::string_view> colonParts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // At the last part `end` equals the size, so `start` moves one past it and the loop ends.
    // "r:X::2" gives "r", "X" and "2".
    while (start <= text.size()) {
        const auto end = std::min(text.find(':', start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

std::vector<std::string> lessonsOf(std::string_view ref) {
    if (ref.starts_with("r:") || ref.starts_with("p:")) {
        const auto parts = colonParts(ref);
        if (parts.size() < 2)
            return {};
        return {(ref[0] == 'r' ? "R-" : "") + std::string(parts[1])};
    }
    if (ref.starts_with("t")) {
        // For "t12-3" the dash is at 3, so two characters are taken and "12" gives "L12" and
        // "W12".
        const auto number =
            ref.substr(1, ref.find('-') == std::string_view::npos ? std::string_view::npos
                                                                  : ref.find('-') - 1);
        if (number.empty())
            return {};
        for (const char c : number)
            if (c < '0' || c > '9')
                return {};
        return {"L" + std::string(number), "W" + std::string(number)};
    }
    return {};
}

bool guestMayOpen(std::string_view unitID) {
    return unitID == kReviewUnit || unitID.ends_with("-u1") || unitID.starts_with("U03-");
}

std::string lessonFile(std::string_view lessonID, bool signedIn) {
    return "lessons/" + std::string(lessonID) + (signedIn ? "-full" : "") + ".json";
}

} // namespace app
