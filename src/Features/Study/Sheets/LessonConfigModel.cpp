/*
 * Builds the view model of the lesson step editor from a lesson kind and its step rows. The hint
 * and repetition choices are listed once for the whole table, and each row holds its selection
 * among them. The result depends on the arguments and the translations, so the sheet can build it
 * again after every edit.
 */
#include "Features/Study/Sheets/LessonConfigModel.h"

#include "Learner/MasteryV2/MasteryStage.h"
#include "Localization/Localization.h"

namespace studysheets {

using l10n::tr;
using masteryv2::HintLevelConfig;
using masteryv2::LessonStepRow;
using masteryv2::MasteryStage;

// The first string of each pair is the key used to load and store a table; the second is just the
// label shown.
std::vector<Choice<std::string>> stepKinds() {
    // Only the vocabulary and review labels are translated.
    return {{"vocab", tr("Từ vựng")}, {"grammar", "Grammar"},     {"writing", "Writing"},
            {"reading", "Reading"},   {"listening", "Listening"}, {"prompt", "Prompt"},
            {"review", tr("Ôn tập")}};
}

LessonConfigViewModel buildLessonConfig(std::string_view kind,
                                        const std::vector<LessonStepRow> &rows) {
    LessonConfigViewModel m;
    m.title = tr("Cấu hình bước học");
    m.kinds = stepKinds();
    m.kind = selectionIn(m.kinds, std::string(kind));
    m.headers = {tr("Mức thuộc của cụm"),   tr("Gợi ý khi gõ"), tr("Gõ tiếng Anh"), tr("Đọc từ"),
                 tr("Gõ nghĩa tiếng Việt"), tr("Trắc nghiệm"),  tr("Số lần gõ")};
    // Each label joins the built-in name and the number, so level 2 ends in "(2)".
    for (int level = 0; level <= 3; ++level)
        m.hintLevels.push_back(
            {level, HintLevelConfig::nameFor(level) + " (" + tr("%lld", {level}) + ")"});
    m.repetitions = {{1, tr("1 lần")}, {2, tr("2 lần")}, {3, tr("3 lần")}};
    for (const LessonStepRow &r : rows) {
        // An unknown mastery number borrows the name of the seed stage, while the title and
        // v.mastery keep the number as stored.
        const MasteryStage stage = MasteryStage::fromRaw(r.mastery).value_or(MasteryStage::seed);
        StepRowView v;
        v.mastery = r.mastery;
        v.title = tr("Mức ") + tr("%lld", {r.mastery}) + " · " + stage.name();
        v.hintLevel = selectionIn(m.hintLevels, r.hintLevel);
        v.readWord = r.readWord;
        v.typeMeaning = r.typeMeaning;
        v.quiz = r.quiz;
        // Rows 1 to 3 can change their quiz switch and rows from 4 on can't, though v.quiz still
        // carries the stored value.
        v.quizEnabled = r.mastery < 4;
        v.reps = selectionIn(m.repetitions, r.reps);
        m.rows.push_back(std::move(v));
    }
    m.notes = {
        {tr("Cách đọc bảng"), tr("Mỗi hàng là 1 mức thuộc. Bật hoặc tắt từng bước theo dạng bài. "
                                 "Bước Gõ tiếng Anh luôn bật.")},
        {tr("Nội dung khác nhau theo mức"),
         tr("Cụm mức thấp có nhiều bước và nhiều gợi ý. Cụm mức cao chỉ còn gõ không gợi ý.")},
        {tr("Điều không đổi"),
         tr("Bước gõ nghĩa tiếng Việt và trắc nghiệm không làm tăng mức thuộc vượt mức 2. Thời "
            "gian gõ nghĩa không tính vào tốc độ.")},
    };
    return m;
}

} // namespace studysheets
