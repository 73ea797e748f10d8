/*
 * Compares, reads and writes the study flow configuration and supplies a built-in one. Reading
 * goes from a file to bytes to JSON, and each nested type converts through its own from_json and
 * field list. A failure to open, read, parse or convert yields the whole built-in configuration,
 * so a caller gets no error and no half-filled result. Equality works up from rule to quiz
 * settings to whole configuration, with texts compared by canonical equivalence.
 */
#include "KQTyping/StudyFlowConfig.h"

#include <QFile>

#include "Foundation/JsonRead.h"
#include "KQTyping/UnicodeText.h"

namespace kqtyping {
namespace {

// An "é" stored as one code point equals "e" followed by U+0301, which a plain string comparison
// would tell apart.
bool sameText(const std::string &a, const std::string &b) {
    return unicode::canonicallyEqual(a, b);
}

// Passing both ends makes lists of different length unequal instead of reading past the shorter
// one. Order counts: the same texts in another order are not equal.
bool sameTexts(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameText);
}

} // namespace

bool operator==(const StudyFlowRule &a, const StudyFlowRule &b) {
    return a.maxMastery == b.maxMastery && sameTexts(a.steps, b.steps) &&
           a.quizRatio == b.quizRatio && sameText(a.quizDirection, b.quizDirection);
}

// A member added to the type must be added here by hand, or configurations differing only in it
// compare equal.
bool operator==(const CombineQuizConfig &a, const CombineQuizConfig &b) {
    return a.enabledByDefault == b.enabledByDefault && a.allowUserToggle == b.allowUserToggle &&
           sameText(a.placement, b.placement) && a.masteryQuizCap == b.masteryQuizCap &&
           a.optionCount == b.optionCount && a.minPoolSize == b.minPoolSize &&
           a.showIpaAndMeaningsAfterAnswer == b.showIpaAndMeaningsAfterAnswer &&
           sameTexts(a.eligibleSkills, b.eligibleSkills) && a.rules == b.rules;
}

bool operator==(const StudyFlowConfig &a, const StudyFlowConfig &b) {
    return a.version == b.version && a.combineQuizWithTyping == b.combineQuizWithTyping;
}

// The keys appear again in jsonFields below. Rename or add one in both places, or a written rule
// no longer reads back.
void to_json(nlohmann::json &j, const StudyFlowRule &r) {
    j = {{"maxMastery", r.maxMastery},
         {"steps", r.steps},
         {"quizRatio", r.quizRatio},
         {"quizDirection", r.quizDirection}};
}

// The fields foundation::json::read fills for this type. All are required, so a rule cannot leave
// one out to get a default.
template <class Io> void jsonFields(Io &io, StudyFlowRule &r) {
    io.required("maxMastery", r.maxMastery);
    io.required("steps", r.steps);
    io.required("quizRatio", r.quizRatio);
    io.required("quizDirection", r.quizDirection);
}

void from_json(const nlohmann::json &j, StudyFlowRule &r) {
    // The value is read completely before it is assigned, so r keeps its old content if reading
    // throws.
    r = foundation::json::read<StudyFlowRule>(j);
}

// The rules are converted one by one through the to_json for StudyFlowRule above.
void to_json(nlohmann::json &j, const CombineQuizConfig &c) {
    j = {{"enabledByDefault", c.enabledByDefault},
         {"allowUserToggle", c.allowUserToggle},
         {"placement", c.placement},
         {"masteryQuizCap", c.masteryQuizCap},
         {"optionCount", c.optionCount},
         {"minPoolSize", c.minPoolSize},
         {"showIpaAndMeaningsAfterAnswer", c.showIpaAndMeaningsAfterAnswer},
         {"eligibleSkills", c.eligibleSkills},
         {"rules", c.rules}};
}

// Since every key is required, making a new one required here turns existing documents without it
// into reading failures, which load answers with the built-in configuration.
template <class Io> void jsonFields(Io &io, CombineQuizConfig &r) {
    io.required("enabledByDefault", r.enabledByDefault);
    io.required("allowUserToggle", r.allowUserToggle);
    io.required("placement", r.placement);
    io.required("masteryQuizCap", r.masteryQuizCap);
    io.required("optionCount", r.optionCount);
    io.required("minPoolSize", r.minPoolSize);
    io.required("showIpaAndMeaningsAfterAnswer", r.showIpaAndMeaningsAfterAnswer);
    io.required("eligibleSkills", r.eligibleSkills);
    io.required("rules", r.rules);
}

void from_json(const nlohmann::json &j, CombineQuizConfig &c) {
    c = foundation::json::read<CombineQuizConfig>(j);
}

void to_json(nlohmann::json &j, const StudyFlowConfig &c) {
    j = {{"version", c.version}, {"combineQuizWithTyping", c.combineQuizWithTyping}};
}

// version is only read and stored here; no value of it is refused or converted.
template <class Io> void jsonFields(Io &io, StudyFlowConfig &r) {
    io.required("version", r.version);
    io.required("combineQuizWithTyping", r.combineQuizWithTyping);
}

void from_json(const nlohmann::json &j, StudyFlowConfig &c) {
    c = foundation::json::read<StudyFlowConfig>(j);
}

StudyFlowConfig StudyFlowConfig::defaultConfig() {
    // Built once, on the first call, and C++ makes that initialisation thread-safe. Callers
    // receive a copy, so changing it does not affect later calls.
    static const StudyFlowConfig built = [] {
        StudyFlowConfig c;
        c.version = 1;
        CombineQuizConfig &q = c.combineQuizWithTyping;
        q.enabledByDefault = true;
        q.allowUserToggle = true;
        q.placement = "after_typing_item";
        q.masteryQuizCap = 1;
        q.optionCount = 4;
        q.minPoolSize = 2;
        q.showIpaAndMeaningsAfterAnswer = true;
        q.eligibleSkills = {"vocab", "reading", "listening", "prompt", "phrase", "word"};
        // The values fill each rule by position: maxMastery, steps, quizRatio, quizDirection. The
        // rules run in ascending maxMastery; the quiz step appears at 0 and 1 with ratios 1.0 and
        // 0.5, and is absent at 4, where the ratio is 0.0.
        q.rules = {
            {0, {"listen_and_type", "quiz"}, 1.0, "en_to_vi"},
            {1, {"listen_and_type", "quiz"}, 0.5, "en_to_vi"},
            {4, {"listen_and_type"}, 0.0, "en_to_vi"},
        };
        return c;
    }();
    return built;
}

StudyFlowConfig StudyFlowConfig::load(std::string_view bytes) {
    try {
        // Syntax errors, empty input included, and values of the wrong type both throw classes
        // derived from the exception caught below. Nothing is merged: one bad field discards the
        // whole document.
        return nlohmann::json::parse(bytes).get<StudyFlowConfig>();
    } catch (const nlohmann::json::exception &) {
        return defaultConfig();
    }
}

StudyFlowConfig StudyFlowConfig::loadFile(const std::string &path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return defaultConfig();
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got and reports a failure only through error(), so without this
    // check a partly read file would go on to the parser.
    if (file.error() != QFileDevice::NoError)
        return defaultConfig();
    // The view points into bytes, which lives until load has returned its own result.
    return load(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace kqtyping
