// Fuzz target: the answer of a progress pull. Taking it apart (the progress value found by
// simdjson and handed on as text, the rest read strictly) accepts and refuses what the strict
// reader does with the whole answer, and gives the same version and the same progress value.
#include "Foundation/JsonRead.h"
#include "KQProgress/AccountAPI.h"

#include "support/FuzzBroken.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

namespace {

using nlohmann::json;
using testsupport::broken;

struct Read {
    std::int64_t version = 0;
    std::optional<json> progress;
};

// The version as the pull takes it: a whole number within 64 bits, else 0.
std::int64_t versionOf(const json &v) {
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>() > std::uint64_t(INT64_MAX) ? 0 : v.get<std::int64_t>();
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2233720368547758e18 &&
            d < 9.2233720368547758e18)
            return std::int64_t(d);
    }
    return 0;
}

std::optional<Read> strict(std::string_view text) {
    json doc;
    try {
        doc = foundation::json::parse(text);
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
    Read out;
    if (!doc.is_object())
        return out;
    if (auto v = doc.find("version"); v != doc.end())
        out.version = versionOf(*v);
    if (auto p = doc.find("progress"); p != doc.end() && !p->is_null())
        out.progress = *p;
    return out;
}

std::string shown(const std::optional<json> &v) {
    return v ? v->dump() : std::string("(none)");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto pulled =
        kqprogress::AccountAPI::pulledFrom(QByteArray(text.data(), qsizetype(size)));
    const auto expected = strict(text);
    if (pulled.has_value() != expected.has_value())
        broken(pulled ? "only the pull accepts" : "only the strict reader accepts", text,
               pulled ? pulled->body.value_or("(none)") : shown(expected->progress));
    if (!pulled)
        return 0;
    if (pulled->version != expected->version)
        broken("the two read different versions", text, std::to_string(pulled->version));
    std::optional<json> progress;
    if (pulled->body) {
        // The value handed on must itself read strictly, to the same value.
        try {
            progress = foundation::json::parse(*pulled->body);
        } catch (const nlohmann::json::exception &) {
            broken("the progress handed on does not read", text, *pulled->body);
        }
        // ... and is compact: no blank between its tokens.
        std::string compact(pulled->body->size(), '\0');
        std::size_t compactSize = 0;
        if (simdjson::minify(pulled->body->data(), pulled->body->size(), compact.data(),
                             compactSize) ||
            compact.substr(0, compactSize) != *pulled->body)
            broken("the progress handed on is not compact", text, *pulled->body);
    }
    if (progress != expected->progress)
        broken("the two read different progress values", shown(progress),
               shown(expected->progress));
    // The pull's own reading handed on with the text reads the same.
    if (pulled->parsed) {
        if (!pulled->body)
            broken("a reading handed on without its text", text, "");
        else if (json::parse(simdjson::to_string(pulled->parsed->root())) != *progress)
            broken("the reading handed on differs from its text", text, *pulled->body);
    }
    return 0;
}
