// libFuzzer target: the engine's documents and the attempt-log merge.
// - A configuration, memory, lesson, event, stat, attempt-log or lesson-pack text that reads
//   is written canonically; that text reads back and is written again to the same text.
// - Merging attempt logs is commutative and idempotent, and merging the result again with
//   either log changes nothing.
// The first byte picks the document, the rest is its text; for the merge, a NUL byte splits it
// into the two logs.
#include "qw/attempt.h"
#include "qw/attempt_merge.h"
#include "qw/input_event.h"
#include "qw/json.h"
#include "qw/lesson_doc.h"
#include "qw/lesson_pack.h"
#include "qw/memory.h"
#include "qw/study_config.h"

#include "support/FuzzBroken.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

using testsupport::broken;

// write(read(text)) when the text reads; then the written text must read back to itself.
template <class Read, class Write> void round_trip(std::string_view text, Read read, Write write) {
    std::string written;
    try {
        written = write(read(text));
    } catch (const qw::CoreError &) {
        return; // not a readable document
    }
    std::string again;
    try {
        again = write(read(written));
    } catch (const qw::CoreError &e) {
        broken(e.what(), text, written);
    }
    if (again != written)
        broken("written text does not read back to itself", written, again);
}

template <class T> void record_round_trip(std::string_view text) {
    round_trip(
        text, [](std::string_view t) { return qw::read_json<T>(t); },
        [](const T &v) { return qw::to_json_text(v); });
}

std::optional<std::string> merged(std::string_view a, std::string_view b) {
    try {
        return qw::merge_attempts_json(a, b);
    } catch (const qw::CoreError &) {
        return std::nullopt;
    }
}

void merge_properties(std::string_view text) {
    const std::size_t cut = text.find('\0');
    const std::string_view a = text.substr(0, cut);
    const std::string_view b = cut == std::string_view::npos ? "[]" : text.substr(cut + 1);
    const auto ab = merged(a, b);
    const auto ba = merged(b, a);
    if (ab.has_value() != ba.has_value() || (ab && *ab != *ba))
        broken("merge is not commutative", ab.value_or("(fails)"), ba.value_or("(fails)"));
    if (!ab)
        return;
    const auto self = merged(*ab, *ab);
    if (!self || *self != *ab)
        broken("merge is not idempotent", *ab, self.value_or("(fails)"));
    const auto again = merged(*ab, a);
    if (!again || *again != *ab)
        broken("merging a log again changes the result", *ab, again.value_or("(fails)"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    switch (data[0] % 8) {
    case 0:
        record_round_trip<qw::StudyConfigV2>(text);
        break;
    case 1:
        round_trip(text, qw::read_memory_document, qw::write_memory_document);
        break;
    case 2:
        round_trip(text, qw::read_lesson_document, qw::write_lesson_document);
        break;
    case 3:
        record_round_trip<qw::InputEvent>(text);
        break;
    case 4:
        record_round_trip<qw::Stat>(text);
        break;
    case 5:
        round_trip(text, qw::read_attempt_log, qw::write_attempt_log);
        break;
    case 6:
        record_round_trip<qw::LessonPack>(text);
        break;
    default:
        merge_properties(text);
        break;
    }
    return 0;
}
