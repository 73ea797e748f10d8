// The prompt exercise file: exercises grouped by unit, each answer typed chunk by chunk.

#include "Foundation/JsonRead.h"
#include "KQContent/SampleDataset.h"

#include <nlohmann/json.hpp>

namespace kqcontent {

// A chunk as the prompt file spells it.
template <class Io> static void jsonFields(Io &io, BilingualChunk &r) {
    io.required("i", r.id);
    io.required("vi", r.vi);
    io.required("en", r.en);
    io.required("p", r.punctuationAfter);
}

namespace {

using Json = nlohmann::json;

// One exercise as the file spells it.
struct PromptItem {
    std::string ref;
    std::string source;
    std::string contextVi;
    std::string en;
    std::string vi; // required by the format, though nothing shows it
    std::vector<BilingualChunk> chunks;
};

template <class Io> void jsonFields(Io &io, PromptItem &r) {
    io.required("ref", r.ref);
    io.required("source", r.source);
    io.required("contextVi", r.contextVi);
    io.required("en", r.en);
    io.required("vi", r.vi);
    io.required("chunks", r.chunks);
}

BilingualExercise exercise(PromptItem item) {
    BilingualExercise ex;
    ex.id = ex.code = item.ref;
    ex.kind = BilingualExercise::Kind::prompt;
    ex.promptEn = std::move(item.source);
    ex.promptVi = std::move(item.contextVi);
    ex.fullAnswer = std::move(item.en);
    ex.chunks = std::move(item.chunks);
    return ex;
}

} // namespace

std::map<std::string, std::vector<BilingualExercise>>
SampleDatasetV2::loadPromptBilingual(const QByteArray &bytes) {
    const Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return {};
    std::map<std::string, std::vector<PromptItem>> byUnit;
    try {
        foundation::json::FieldReader(doc).required("units", byUnit);
    } catch (const foundation::json::ReadError &) {
        return {};
    }
    std::map<std::string, std::vector<BilingualExercise>> units;
    for (auto &[unit, items] : byUnit) {
        std::vector<BilingualExercise> list;
        for (PromptItem &item : items)
            list.push_back(exercise(std::move(item)));
        units[unit] = std::move(list);
    }
    return units;
}

} // namespace kqcontent
