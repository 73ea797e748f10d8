// The prompt exercise file: exercises grouped by unit, each answer typed chunk by chunk.

#include "KQContent/SampleDataset.h"

#include <nlohmann/json.hpp>

namespace kqcontent {

namespace {

using Json = nlohmann::json;

struct Invalid {};

const Json &field(const Json &object, const char *key) {
    if (!object.is_object())
        throw Invalid{};
    auto it = object.find(key);
    if (it == object.end())
        throw Invalid{};
    return *it;
}

std::string text(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (!value.is_string())
        throw Invalid{};
    return value.get<std::string>();
}

std::int64_t integer(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
        return std::int64_t(value.get<std::uint64_t>());
    throw Invalid{};
}

const Json &array(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (!value.is_array())
        throw Invalid{};
    return value;
}

BilingualExercise exercise(const Json &item) {
    BilingualExercise ex;
    ex.id = ex.code = text(item, "ref");
    ex.kind = BilingualExercise::Kind::prompt;
    ex.promptEn = text(item, "source");
    ex.promptVi = text(item, "contextVi");
    ex.fullAnswer = text(item, "en");
    text(item, "vi"); // required by the format, though nothing shows it
    for (const Json &chunk : array(item, "chunks"))
        ex.chunks.push_back(BilingualChunk{integer(chunk, "i"), text(chunk, "vi"),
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
        const Json &byUnit = field(doc, "units");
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
    } catch (const Invalid &) {
        return {};
    }
    return units;
}

} // namespace kqcontent
