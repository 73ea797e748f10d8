/*
 * Turns the skill page's codes into labels, icon names, picker choices and short summaries. The
 * lookups are switches that end in an empty value for a code they do not know. hintName() is the
 * one source of difficulty names: both option lists and roundsText() draw on it. Labels go through
 * tr() on each call, so none is kept in an old language, while raw values and icon names stay
 * untranslated.
 */
#include "Features/SkillPage/SkillTexts.h"

#include <cctype>

#include "Localization/Localization.h"

namespace skillpage {

using l10n::tr;

// The views point at string literals, so they stay valid for the whole run.
std::string_view rawValue(CurriculumTrack track) {
    switch (track) {
    case CurriculumTrack::all:
        return "all";
    case CurriculumTrack::foundation:
        return "foundation";
    case CurriculumTrack::exam:
        return "exam";
    }
    return {};
}

// Searches with rawValue(), so both directions share one table. A new track must join
// kCurriculumTracks as well, or it is not found here. Case counts: "Exam" gives no track.
std::optional<CurriculumTrack> curriculumTrackFromRaw(std::string_view raw) {
    for (CurriculumTrack t : kCurriculumTracks)
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

std::string trackLabel(CurriculumTrack track) {
    switch (track) {
    case CurriculumTrack::all:
        return tr("Tất cả");
    case CurriculumTrack::foundation:
        return tr("Nền tảng (CEFR)");
    case CurriculumTrack::exam:
        return tr("Luyện thi chuẩn đề");
    }
    return {};
}

std::string skillIcon(Skill skill) {
    switch (skill.value()) {
    case Skill::vocab:
        return "character.book.closed";
    case Skill::grammar:
        return "text.book.closed";
    case Skill::writing:
        return "pencil.line";
    case Skill::reading:
        return "text.viewfinder";
    case Skill::listening:
        return "ear";
    case Skill::speaking:
        return "mic";
    case Skill::prompt:
        return "terminal";
    }
    return {};
}

bool supportsTwoTracks(Skill skill) {
    return skill == Skill::writing || skill == Skill::reading || skill == Skill::listening;
}

// Built on the first call and kept until the program ends, so the reference may be held.
const std::set<std::string> &examLevels() {
    static const std::set<std::string> levels = {"TOEIC", "IELTS", "VSTEP", "CAMBRIDGE",
                                                 "KET",   "PET",   "FCE"};
    return levels;
}

// The whole level must match once in upper case: "Toeic" does, "TOEIC 600" does not.
bool isExamLevel(std::string_view level) {
    std::string upper(level);
    // toupper is undefined for negative values, which a plain char can have in UTF-8 text.
    for (char &c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return examLevels().count(upper) > 0;
}

std::string hintName(int level) {
    switch (level) {
    case 0:
        return tr("Không gợi ý");
    case 1:
        return tr("Nghĩa");
    case 2:
        return tr("Số chữ");
    case 3:
        return tr("Chữ đầu");
    case 4:
        return tr("Phiên âm");
    case 5:
        return tr("Hiện chữ");
    }
    return {};
}

std::vector<std::pair<int, std::string>> difficultyOptions() {
    std::vector<std::pair<int, std::string>> out;
    for (int v = 5; v >= 0; --v)
        out.emplace_back(v, hintName(v));
    // -1 is not a level and hintName() has no name for it, so its label is given here.
    out.emplace_back(-1, tr("Linh động (theo trí nhớ từng từ)"));
    return out;
}

std::vector<std::pair<int, std::string>> hintOptions() {
    std::vector<std::pair<int, std::string>> out;
    for (int v = 5; v >= 0; --v)
        out.emplace_back(v, hintName(v));
    out.emplace_back(-1, tr("Linh động"));
    return out;
}

// The names keep the order of rounds(). The arrow goes before each name but the first, so a single
// round has none.
std::string roundsText(Skill skill, int start) {
    const std::vector<int> rounds = skill.rounds(start);
    std::string names;
    for (size_t i = 0; i < rounds.size(); ++i) {
        if (i)
            names += " → ";
        names += hintName(rounds[i]);
    }
    return tr("Chép %lld vòng: %@.", {rounds.size(), names});
}

// Typing English is part of every lesson, so a row with only the quiz on gives "Gõ tiếng Anh →
// Trắc nghiệm".
std::string stepsText(const masteryv2::LessonStepRow &row) {
    std::string out = tr("Gõ tiếng Anh");
    if (row.readWord)
        out += " → " + tr("Đọc từ");
    if (row.typeMeaning)
        out += " → " + tr("Gõ nghĩa tiếng Việt");
    if (row.quiz)
        out += " → " + tr("Trắc nghiệm");
    return out;
}

} // namespace skillpage
