/*
 * Turns a grading result into the Vietnamese request text: prompt() places the list from misread()
 * between the heard text and the speed. available() and feedback() give fixed answers and use none
 * of it.
 */
#include "KQSpeaking/Coach.h"

namespace kqspeaking::Coach {

std::string misread(const SpeechGrader::Result &result) {
    std::string out;
    for (const auto &word : result.words) {
        if (word.mark == SpeechGrader::Mark::ok)
            continue;
        if (!out.empty())
            out += ", ";
        out += word.text;
        // The text depends on whether a heard word is attached, not on the mark: "want" heard as
        // "won" gives "want (nghe thành won)", a word without one gives "(thiếu)".
        out += word.heard ? " (nghe thành " + *word.heard + ")" : std::string(" (thiếu)");
    }
    return out.empty() ? "không có" : out;
}

std::string prompt(std::string_view target, std::string_view heard,
                   const SpeechGrader::Result &result) {
    std::string out = "Câu mẫu: \"";
    out += target;
    out += "\". Máy nghe được: \"";
    out += heard;
    out += "\". Từ chưa đúng: ";
    out += misread(result);
    out += ". Tốc độ ";
    out += std::to_string(result.wpm);
    out += " từ/phút, ";
    out += std::to_string(result.pauses);
    out += " chỗ ngắt dài. Gợi ý cách đọc tốt hơn.";
    return out;
}

bool available() {
    return false;
}

std::optional<std::string> feedback(std::string_view, std::string_view,
                                    const SpeechGrader::Result &) {
    return std::nullopt;
}

} // namespace kqspeaking::Coach
