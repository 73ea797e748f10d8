#include "Learner/AppTypes/QuickJson.h"

namespace apptypes::quick {

simdjson::dom::parser &threadParser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

std::optional<Element> parse(simdjson::dom::parser &parser, std::string_view text, bool padded) {
    Element root;
    if (parser.parse(text.data(), text.size(), !padded).get(root))
        return std::nullopt;
    return root;
}

bool keysDistinct(Element e) {
    switch (e.type()) {
    case Type::OBJECT: {
        // Unknown members are small where they occur at all; a large one is left to the strict
        // reader rather than compared key by key.
        constexpr std::size_t kFew = 64;
        std::vector<std::string_view> keys;
        for (const auto field : simdjson::dom::object(e)) {
            if (keys.size() == kFew)
                return false;
            for (std::string_view k : keys)
                if (k == field.key)
                    return false;
            keys.push_back(field.key);
            if (!keysDistinct(field.value))
                return false;
        }
        return true;
    }
    case Type::ARRAY:
        for (const Element item : simdjson::dom::array(e))
            if (!keysDistinct(item))
                return false;
        return true;
    default:
        return true;
    }
}

} // namespace apptypes::quick
