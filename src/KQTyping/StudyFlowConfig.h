#pragma once
// Whether a multiple-choice meaning quiz is combined with typing an item, for which skills, at
// which mastery levels and how often. Read from the "study-flow" JSON resource.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kqtyping {

struct StudyFlowRule {
    std::int64_t maxMastery = 0; // highest item mastery the rule applies to
    std::vector<std::string> steps;
    double quizRatio = 0; // probability 0..1 of a quiz
    std::string quizDirection;
};

struct CombineQuizConfig {
    bool enabledByDefault = false;
    bool allowUserToggle = false;
    std::string placement;
    std::int64_t masteryQuizCap = 0;
    std::int64_t optionCount = 0; // correct option included
    std::int64_t minPoolSize = 0;
    bool showIpaAndMeaningsAfterAnswer = false;
    std::vector<std::string> eligibleSkills;
    std::vector<StudyFlowRule> rules; // any order
};

struct StudyFlowConfig {
    std::int64_t version = 0;
    CombineQuizConfig combineQuizWithTyping;

    // The built-in configuration, made once; a copy.
    static StudyFlowConfig defaultConfig();
    // The decoded document, or the built-in configuration as a whole when anything in it is
    // missing, null or of the wrong type.
    static StudyFlowConfig load(std::string_view bytes);
    // Reads a file (a Qt resource path such as ":/study-flow.json" works too); the built-in
    // configuration when the file is missing or unreadable.
    static StudyFlowConfig loadFile(const std::string &path);
};

// Field by field; texts compare by canonical equivalence, reals as numbers.
bool operator==(const StudyFlowRule &a, const StudyFlowRule &b);
bool operator==(const CombineQuizConfig &a, const CombineQuizConfig &b);
bool operator==(const StudyFlowConfig &a, const StudyFlowConfig &b);

// Every key is required; reading failures throw nlohmann::json::exception.
void to_json(nlohmann::json &j, const StudyFlowRule &r);
void from_json(const nlohmann::json &j, StudyFlowRule &r);
void to_json(nlohmann::json &j, const CombineQuizConfig &c);
void from_json(const nlohmann::json &j, CombineQuizConfig &c);
void to_json(nlohmann::json &j, const StudyFlowConfig &c);
void from_json(const nlohmann::json &j, StudyFlowConfig &c);

} // namespace kqtyping
