// Fuzz target: the progress document.
// - The fast reader (simdjson first, then the strict streaming reader), read in place or from a
//   copy, and the strict tree reader accept and refuse the same texts, and read the same progress
//   (compared by its written text).
// - An accepted text is written; the written text reads again and is written to itself.
#include "Foundation/JsonRead.h"
#include "Learner/AppTypes/ProgressWire.h"

#include "support/FuzzBroken.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

using testsupport::broken;

std::optional<std::string> streamed(std::string_view text) {
    try {
        return apptypes::progressText(apptypes::progressFromText(text));
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

// The same text followed by room the reader may look into (bytes that must not change the
// result).
std::optional<std::string> streamedInPlace(std::string_view text) {
    std::string padded(text);
    padded.append(apptypes::kTextPadding, '}');
    try {
        return apptypes::progressText(
            apptypes::progressFromPaddedText(std::string_view(padded).substr(0, text.size())));
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

std::optional<std::string> viaTree(std::string_view text) {
    try {
        return apptypes::progressText(apptypes::progressFromJson(foundation::json::parse(text)));
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto written = streamed(text);
    const auto tree = viaTree(text);
    if (written.has_value() != tree.has_value())
        broken(written ? "only the streaming reader accepts" : "only the tree reader accepts", text,
               written ? *written : *tree);
    const auto inPlace = streamedInPlace(text);
    if (inPlace != written)
        broken("reading in place differs from reading a copy", written.value_or("(refused)"),
               inPlace.value_or("(refused)"));
    if (!written)
        return 0;
    if (*written != *tree)
        broken("the two readers read different progress", *written, *tree);
    const auto again = streamed(*written);
    if (!again)
        broken("the written progress does not read again", text, *written);
    if (*again != *written)
        broken("the written progress is not written to itself", *written, *again);
    return 0;
}
