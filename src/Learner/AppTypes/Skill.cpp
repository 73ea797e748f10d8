/*
 * Turns skills and review focuses into their raw text and back, supplies the titles and
 * descriptions shown to the learner, and plans the hint levels of a lesson's rounds. Each type's
 * rawValue and fromRaw share one table, so text written by one is read back by the other.
 */
#include "Learner/AppTypes/Skill.h"

#include "Foundation/JsonRead.h"
#include "Localization/Localization.h"

#include <nlohmann/json.hpp>

namespace apptypes {

namespace {
// Indexed by Skill::Value, so entries must keep the enum's order. Attempt rows store these texts:
// if one is renamed, LocalDB::load leaves out old rows as having an unknown skill.
constexpr std::string_view kSkillRaw[] = {"vocab",     "grammar",  "writing", "reading",
                                          "listening", "speaking", "prompt"};
// Indexed by ReviewFocus::Value, so a new case needs its text at the same position.
constexpr std::string_view kFocusRaw[] = {"due", "weak", "growing", "all"};
} // namespace

std::string_view Skill::rawValue() const {
    return kSkillRaw[value_];
}

std::optional<Skill> Skill::fromRaw(std::string_view raw) {
    for (Value v : allCases)
        if (kSkillRaw[v] == raw)
            return Skill(v);
    return std::nullopt;
}

std::string Skill::title() const {
    switch (value_) {
    case vocab:
        return l10n::tr("Từ vựng");
    case grammar:
        return "Grammar";
    case writing:
        return "Writing";
    case reading:
        return "Reading";
    case listening:
        return "Listening";
    case speaking:
        return "Speaking";
    case prompt:
        return "Prompt";
    }
    // With no default case, an enumerator added without its own case ends up here with an empty
    // title.
    return {};
}

std::string Skill::blurb() const {
    switch (value_) {
    case vocab:
        return l10n::tr("Nhìn ảnh và nghĩa, gõ cụm tiếng Anh. Nghe giọng đọc khi xong.");
    case grammar:
        return l10n::tr("Gõ câu ví dụ có chú giải từng từ để nhớ cấu trúc ngữ pháp.");
    case writing:
        return l10n::tr("Đề bài kèm đáp án mẫu. Gõ song ngữ xen kẽ từng cụm Việt và Anh.");
    case reading:
        return l10n::tr("Đọc đoạn văn, xem câu hỏi và gõ lại đáp án song ngữ.");
    case listening:
        return l10n::tr("Nghe hội thoại, xem câu hỏi và gõ lại đáp án song ngữ.");
    case speaking:
        return l10n::tr("Đọc to cụm từ. Máy chấm từng từ, tốc độ và ngắt nghỉ ngay trên máy.");
    case prompt:
        return l10n::tr(
            "Luyện gõ các mẫu prompt tiếng Anh điển hình để giao tiếp với AI hiệu quả.");
    }
    return {};
}

// Hints step down from start to the floor, passing through 3 and 2 but never 4. From 5, vocab
// gives 5, 3, 2, 1 and the other skills 5, 3, 2, 0; from 2, vocab gives 2, 1.
std::vector<int> Skill::rounds(int start) const {
    const int floor = value_ == vocab ? 1 : 0;
    // A start at or below the floor gives a single round, so vocab started at 0 stays at 0 and
    // isn't raised to 1.
    if (start <= floor)
        return {start};
    std::vector<int> out{start};
    if (start >= 4)
        out.push_back(3);
    if (start >= 3)
        out.push_back(2);
    out.push_back(floor);
    return out;
}

// Writes the text, not the enum number, so saved documents don't depend on enum order.
void to_json(nlohmann::ordered_json &j, const Skill &s) {
    j = s.rawValue();
}

Skill skillFromJson(const nlohmann::json &j) {
    return foundation::json::readEnumWith(j,
                                          [](std::string_view raw) { return Skill::fromRaw(raw); });
}

std::string_view ReviewFocus::rawValue() const {
    return kFocusRaw[value_];
}

std::optional<ReviewFocus> ReviewFocus::fromRaw(std::string_view raw) {
    for (Value v : allCases)
        if (kFocusRaw[v] == raw)
            return ReviewFocus(v);
    return std::nullopt;
}

std::string ReviewFocus::title() const {
    switch (value_) {
    case due:
        return l10n::tr("Tới hạn");
    case weak:
        return l10n::tr("Cần củng cố");
    case growing:
        return l10n::tr("Đang nhớ");
    case all:
        return l10n::tr("Tất cả đã gặp");
    }
    return {};
}

std::string ReviewFocus::detail() const {
    switch (value_) {
    case due:
        return l10n::tr("Các cụm tới lịch ôn hôm nay theo độ trôi chảy.");
    case weak:
        return l10n::tr("Các cụm hay sai, mới gặp hoặc còn khựng khi gõ.");
    case growing:
        return l10n::tr("Các cụm đang nhớ ở mức trung bình, cần củng cố thành phản xạ.");
    case all:
        return l10n::tr("Toàn bộ cụm đã gặp trong kỹ năng này, ưu tiên cụm yếu trước.");
    }
    return {};
}

} // namespace apptypes
