/*
 * Looks up fields through `FieldReader`; the results refer into the JSON passed in, which must
 * outlive them.
 */
#include "Learner/MasteryV2/JsonRead.h"

namespace masteryv2::jsonread {

const Json &object(const Json &j, std::string_view what) {
    try {
        // Built only for its check of `j`; a failure is rethrown with `what` added to the error.
        foundation::json::FieldReader check(j);
    } catch (const JsonReadError &e) {
        throw e.within(what);
    }
    return j;
}

const Json &field(const Json &obj, std::string_view key) {
    if (const Json *v = foundation::json::FieldReader(obj).find(key))
        return *v;
    throw JsonReadError(std::string(key), "missing");
}

const Json *optionalField(const Json &obj, std::string_view key) {
    const Json *v = foundation::json::FieldReader(obj).find(key);
    return v && !v->is_null() ? v : nullptr;
}

} // namespace masteryv2::jsonread
