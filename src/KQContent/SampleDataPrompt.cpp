// The prompt exercise file: exercises grouped by unit, each answer typed chunk by chunk.

#include "KQContent/SampleDataset.h"
#include "KQTyping/JsonFields.h"

#include <nlohmann/json.hpp>

namespace kqcontent {

namespace {

using Json = nlohmann::json;

std::string text(const Json &object, const char *key) {
    return kqtyping::jsonfields::asString(kqtyping::jsonfields::require(object, key), key);
}

BilingualExercise exercise(const Json &item) {
    using namespace kqtyping::jsonfields;
    BilingualExercise ex;
    ex.id = ex.code = text(item, "ref");
    ex.kind = BilingualExercise::Kind::prompt;
    ex.promptEn = text(item, "source");
    ex.promptVi = text(item, "contextVi");
    ex.fullAnswer = text(item, "en");
    text(item, "vi"); // required by the format, though nothing shows it
    for (const Json &chunk : asArray(require(item, "chunks"), "chunks"))
        ex.chunks.push_back(BilingualChunk{asInt(require(chunk, "i"), "i"), text(chunk, "vi"),
                                           text(chunk, "en"), text(chunk, "p")});
    return ex;
}

} // namespace

std::map<std::string, std::vector<BilingualExercise>>
SampleDatasetV2::loadPromptBilingual(const QByteArray &bytes) {
    const Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded())
        return {};
    std::map<std::string, std::vector<BilingualExercise>> units;
    try {
        const Json &byUnit = kqtyping::jsonfields::require(doc, "units");
        if (!byUnit.is_object())
            return {};
        for (const auto &[unit, items] : byUnit.items()) {
            if (!items.is_array())
                return {};
            std::vector<BilingualExercise> list;
            for (const Json &item : items)
                list.push_back(exercise(item));
            units[unit] = std::move(list);
        }
    } catch (const Json::exception &) {
        return {};
    }
    return units;
}

} // namespace kqcontent
