// libFuzzer target: the release manifest. A manifest that reads is written; the written text
// reads again to an equal manifest.
#include "Foundation/JsonWrite.h"
#include "KQProgress/ReleaseInfo.h"

#include "support/FuzzBroken.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

using testsupport::broken;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto release = foundation::json::decodeText<kqprogress::ReleaseInfo>(text);
    if (!release)
        return 0;
    std::string written;
    try {
        written = foundation::json::write(*release).dump();
    } catch (const nlohmann::json::exception &e) {
        broken(e.what(), text, "");
    }
    const auto again = foundation::json::decodeText<kqprogress::ReleaseInfo>(written);
    if (!again)
        broken(again.error().text.c_str(), text, written);
    if (!(*again == *release))
        broken("the written manifest reads as another", text, written);
    return 0;
}
