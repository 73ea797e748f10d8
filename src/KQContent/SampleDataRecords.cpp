/*
 * Converts exercise kinds to and from their text form, with rawValue() as the single source of the
 * spellings.
 */
#include "KQContent/SampleDataRecords.h"

namespace kqcontent {

std::string_view BilingualExercise::rawValue(Kind kind) {
    switch (kind) {
    case Kind::writing:
        return "writing";
    case Kind::reading:
        return "reading";
    case Kind::listening:
        return "listening";
    case Kind::prompt:
        return "prompt";
    }
    return "writing";
}

std::optional<BilingualExercise::Kind> BilingualExercise::kindFromRaw(std::string_view raw) {
    // A new kind must be added to this list too, or its text would not be recognised.
    for (Kind kind : {Kind::writing, Kind::reading, Kind::listening, Kind::prompt})
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

} // namespace kqcontent
