#include "KQTyping/StudyFlowConfig.h"

#include <QFile>

#include "KQTyping/JsonFields.h"
#include "KQTyping/UnicodeText.h"

namespace kqtyping {
namespace {

bool sameText(const std::string &a, const std::string &b) {
    return unicode::canonicallyEqual(a, b);
}

bool sameTexts(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameText);
}

std::vector<std::string> strings(const nlohmann::json &j, const std::string &key) {
    std::vector<std::string> out;
    for (const auto &v : jsonfields::asArray(jsonfields::require(j, key), key))
        out.push_back(jsonfields::asString(v, key));
    return out;
}

} // namespace

bool operator==(const StudyFlowRule &a, const StudyFlowRule &b) {
    return a.maxMastery == b.maxMastery && sameTexts(a.steps, b.steps) &&
           a.quizRatio == b.quizRatio && sameText(a.quizDirection, b.quizDirection);
}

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

void to_json(nlohmann::json &j, const StudyFlowRule &r) {
    j = {{"maxMastery", r.maxMastery},
         {"steps", r.steps},
         {"quizRatio", r.quizRatio},
         {"quizDirection", r.quizDirection}};
}

void from_json(const nlohmann::json &j, StudyFlowRule &r) {
    using namespace jsonfields;
    StudyFlowRule out;
    out.maxMastery = asInt(require(j, "maxMastery"), "maxMastery");
    out.steps = strings(j, "steps");
    out.quizRatio = asReal(require(j, "quizRatio"), "quizRatio");
    out.quizDirection = asString(require(j, "quizDirection"), "quizDirection");
    r = std::move(out);
}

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

void from_json(const nlohmann::json &j, CombineQuizConfig &c) {
    using namespace jsonfields;
    CombineQuizConfig out;
    out.enabledByDefault = asBool(require(j, "enabledByDefault"), "enabledByDefault");
    out.allowUserToggle = asBool(require(j, "allowUserToggle"), "allowUserToggle");
    out.placement = asString(require(j, "placement"), "placement");
    out.masteryQuizCap = asInt(require(j, "masteryQuizCap"), "masteryQuizCap");
    out.optionCount = asInt(require(j, "optionCount"), "optionCount");
    out.minPoolSize = asInt(require(j, "minPoolSize"), "minPoolSize");
    out.showIpaAndMeaningsAfterAnswer =
        asBool(require(j, "showIpaAndMeaningsAfterAnswer"), "showIpaAndMeaningsAfterAnswer");
    out.eligibleSkills = strings(j, "eligibleSkills");
    for (const auto &rule : asArray(require(j, "rules"), "rules"))
        out.rules.push_back(rule.get<StudyFlowRule>());
    c = std::move(out);
}

void to_json(nlohmann::json &j, const StudyFlowConfig &c) {
    j = {{"version", c.version}, {"combineQuizWithTyping", c.combineQuizWithTyping}};
}

void from_json(const nlohmann::json &j, StudyFlowConfig &c) {
    using namespace jsonfields;
    StudyFlowConfig out;
    out.version = asInt(require(j, "version"), "version");
    out.combineQuizWithTyping =
        asObject(require(j, "combineQuizWithTyping"), "combineQuizWithTyping")
            .get<CombineQuizConfig>();
    c = std::move(out);
}

StudyFlowConfig StudyFlowConfig::defaultConfig() {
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
    if (file.error() != QFileDevice::NoError)
        return defaultConfig();
    return load(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace kqtyping
