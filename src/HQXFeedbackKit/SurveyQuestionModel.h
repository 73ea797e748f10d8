#pragma once
// One survey question's card as plain values: the numbered prompt, the input of its type and the
// answer each tap or edit writes. The card judges nothing; the survey form reads the answers.

#include "HQXFeedbackKit/FeedbackModels.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace hqxfeedbackkit {

using SurveyAnswers = std::map<QString, SurveyAnswerValue>;

// A star row holds at most this many stars; a wider or inverted range from the service draws
// none.
inline constexpr std::int64_t kMaxStars = 11;

// The star values low...high (min else 1, max else 5); empty when max is below min or the range
// holds more than kMaxStars values.
std::vector<std::int64_t> starValues(const SurveyQuestion &question);

struct QuestionCardModel {
    struct Option {
        QString id;
        QString label;
        QString icon;
        bool selected = false;
        bool operator==(const Option &) const = default;
    };
    struct Star {
        std::int64_t value = 0;
        bool filled = false;
        bool operator==(const Star &) const = default;
    };

    QString id;
    SurveyQuestionType type = SurveyQuestionType::text;
    QString prompt; // "1. ..."
    bool required = false;
    std::vector<Option> options;
    std::vector<Star> stars;
    std::optional<QString> ratingLabel; // "4/5" once a star is tapped
    std::optional<std::int64_t> score;  // the selected score of 0...10
    QString npsLow;
    QString npsHigh;
    QString text;

    bool operator==(const QuestionCardModel &) const = default;
};

QuestionCardModel makeQuestionCardModel(int index, const SurveyQuestion &question,
                                        const SurveyAnswers &answers);

// The answers after a tap on option `optionId`: single choice selects it; multiple choice
// toggles it and keeps the ids sorted.
SurveyAnswerValue tapOption(const SurveyQuestion &question, const SurveyAnswers &answers,
                            const QString &optionId);

} // namespace hqxfeedbackkit
