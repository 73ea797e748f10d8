// libFuzzer target: the progress document.
// - The streaming reader and the tree reader accept and refuse the same texts, and read the same
//   progress (compared by its written text).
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
