// Helpers shared by the engine tests.
#pragma once

#include "qw/lesson_doc.h"

#include <string>
#include <utility>

namespace qw::test {

inline Item item(std::string ref, std::string en, std::string vi) {
    Item i;
    i.itemRef = std::move(ref);
    i.en = std::move(en);
    i.vi = std::move(vi);
    return i;
}

} // namespace qw::test
