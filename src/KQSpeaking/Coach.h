#pragma once
// Advice in Vietnamese on reading a graded phrase better, from an on-device language model.
// This platform has no such model: the coach reports itself unavailable and gives no answer,
// so the screen never offers it. The request it would send is built here all the same.

#include <optional>
#include <string>
#include <string_view>

#include "KQSpeaking/SpeechGrader.h"

namespace kqspeaking::Coach {

// The model's fixed instructions.
inline constexpr std::string_view instructions =
    "Bạn là giáo viên phát âm tiếng Anh cho người Việt. Trả lời bằng tiếng Việt, tối đa 3 câu "
    "ngắn, cụ thể, thân thiện.";

// The words not read right, e.g. "want (nghe thành won), to (thiếu)"; "không có" when none.
std::string misread(const SpeechGrader::Result &result);

// The request for one reading: the phrase, what was heard (words joined by spaces), the words
// not read right, the speed and the long pauses. The score is not part of it.
std::string prompt(std::string_view target, std::string_view heard,
                   const SpeechGrader::Result &result);

// Whether an on-device language model is ready: never here.
bool available();

// The model's answer to the request; nothing when no model answers, which is always here.
std::optional<std::string> feedback(std::string_view target, std::string_view heard,
                                    const SpeechGrader::Result &result);

} // namespace kqspeaking::Coach
