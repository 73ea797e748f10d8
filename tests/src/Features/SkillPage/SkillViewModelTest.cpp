/*
 * Checks the skill page's wording, its unit rows and its view model as plain values, with no
 * widget or running application. The tests fill in the inputs by hand, call the builder and
 * compare the result with the exact texts a learner reads. A unit's progress reaches the page
 * builder through a callback keyed by unit ID, so lesson sums can be tested without saved data.
 * Several tests change one field of the same input between builds, so their statements depend on
 * the order they stand in.
 */
#include <gtest/gtest.h>

#include <map>

#include "Features/SkillPage/SkillTexts.h"
#include "Features/SkillPage/SkillViewModel.h"
#include "KQContent/Catalog.h"

namespace {

using apptypes::Skill;
using namespace skillpage;

// One lesson at a CEFR level with two units and one at an exam level with a single unit, so each
// track has something to show and something to leave out.
kqcontent::Catalog twoTrackCatalog() {
    kqcontent::Catalog c;
    c.lessons = {{"W1", "B1", "Foundation", {{"W1-u1", "First", 4}, {"W1-u2", "Second", 4}}},
                 {"W2", "ielts", "Exam", {{"W2-u1", "Essay", 2}}}};
    return c;
}

// The catalog is held by pointer, so it must outlive the inputs; null stands for a page without
// lessons. Every unit reports empty facts unless the test replaces the callback.
SkillInputs inputs(Skill skill, const kqcontent::Catalog *catalog) {
    SkillInputs in;
    in.skill = skill;
    in.catalog = catalog;
    in.facts = [](const std::string &) { return UnitFacts{}; };
    return in;
}

TEST(SkillTexts, TracksRoundsAndSteps) {
    // The raw name must match exactly: a capital letter or an empty string gives no track rather
    // than a default one.
    EXPECT_EQ(curriculumTrackFromRaw("exam"), CurriculumTrack::exam);
    EXPECT_FALSE(curriculumTrackFromRaw("Exam"));
    EXPECT_FALSE(curriculumTrackFromRaw(""));
    EXPECT_TRUE(isExamLevel("ielts"));
    EXPECT_FALSE(isExamLevel("B1"));

    // The number keeps that many rounds from the end of the skill's list, so fewer rounds means
    // starting with less help. It is held within the list: 0 still gives the last round, and 5
    // gives vocab's whole four.
    EXPECT_EQ(roundsText(Skill::vocab, 1), "Chép 1 vòng: Nghĩa.");
    EXPECT_EQ(roundsText(Skill::grammar, 0), "Chép 1 vòng: Không gợi ý.");
    EXPECT_EQ(roundsText(Skill::grammar, 2), "Chép 2 vòng: Số chữ → Không gợi ý.");
    EXPECT_EQ(roundsText(Skill::vocab, 5), "Chép 4 vòng: Hiện chữ → Chữ đầu → Số chữ → Nghĩa.");

    masteryv2::LessonStepRow row;
    // Typing English is there with every flag off; the flags add their steps after it in a fixed
    // order.
    EXPECT_EQ(stepsText(row), "Gõ tiếng Anh");
    row.readWord = row.typeMeaning = row.quiz = true;
    EXPECT_EQ(stepsText(row), "Gõ tiếng Anh → Đọc từ → Gõ nghĩa tiếng Việt → Trắc nghiệm");

    // The choices open with 5 and close with -1, the value the view model reports as the
    // difficulty when the adaptive hint is on.
    const auto options = difficultyOptions();
    ASSERT_EQ(options.size(), 7u);
    EXPECT_EQ(options.front(), (std::pair<int, std::string>{5, "Hiện chữ"}));
    EXPECT_EQ(options.back().first, -1);
    EXPECT_EQ(hintOptions().back().second, "Linh động");
}

TEST(UnitRowAccess, GuestsAndSignedIn) {
    struct Case {
        const char *id;
        bool signedIn;
        RowAction action;
    };
    // For a guest U05-v-u2 is locked while the first unit of the same lesson opens, and signing in
    // opens the locked one too. An ID without a unit's form, such as "review", starts as well.
    const Case cases[] = {
        {"U05-v-u2", false, RowAction::locked}, {"U05-v-u1", false, RowAction::start},
        {"U03-v-u7", false, RowAction::start},  {"review", false, RowAction::start},
        {"U05-v-u2", true, RowAction::start},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.signedIn ? " signed in" : " guest"));
        EXPECT_EQ(rowAction(c.id, c.signedIn), c.action);
    }
}

TEST(UnitRowFigures, StatusStripFruitBestAndNext) {
    // Three seen of ten references, with a level for each reference and no best attempt. The
    // catalog count passed beside it is 12, so the two totals can be told apart.
    UnitFacts ten{3, 10, {5, 5, 1, 0, 0, 0, 0, 0, 0, 5}, std::nullopt};
    auto row = unitRow("U03-a", "Food", 12, ten, Skill::vocab, false, true);
    EXPECT_TRUE(row.next);
    EXPECT_EQ(row.statusIcon, "circle.lefthalf.filled");
    EXPECT_EQ(row.progressText, "3/12 cụm đã học"); // the catalog count is larger
    EXPECT_TRUE(row.progressAccent);
    // Of the ten levels the strip takes eight and the other two become "+2". The 5 in tenth place
    // lies past the strip yet still counts towards the three at level 5.
    EXPECT_EQ(row.strip.size(), 8u);
    EXPECT_EQ(row.more, "+2");
    EXPECT_EQ(row.fruitText, "3/10 mức 5"); // counted over every reference
    EXPECT_FALSE(row.bestText);

    // Complete wins over next; a locked unit shows the lock whatever its progress and loses
    // the next marker.
    UnitFacts all{2, 2, {5, 5}, apptypes::Attempt{}};
    all.best->wpm = 42;
    all.best->acc = 96;
    row = unitRow("U03-b", "Done", 2, all, Skill::grammar, false, true);
    EXPECT_EQ(row.statusIcon, "checkmark.circle.fill");
    EXPECT_EQ(row.statusTone, Tone::positive);
    EXPECT_EQ(row.bestText, "42 WPM · 96%");
    EXPECT_EQ(row.progressText, "2/2 câu đã học");
    row = unitRow("U05-b", "Locked", 2, all, Skill::grammar, false, true);
    EXPECT_EQ(row.statusIcon, "lock.fill");
    EXPECT_FALSE(row.next);
    // Signed in, the same finished unit keeps the marker: being complete changes the icon, and
    // only the lock clears next.
    EXPECT_TRUE(unitRow("U05-b", "Locked", 2, all, Skill::grammar, true, true).next);

    all.best->acc = 87;
    // Speaking shows accuracy alone, which is why the missing speed further down leaves its text
    // as it is.
    EXPECT_EQ(unitRow("U03-s", "Talk", 2, all, Skill::speaking, false, false).bestText,
              "87% phát âm");
    // No round of the unit had a measured speed: the speed shows as not measured.
    all.best->wpm = 0;
    EXPECT_EQ(unitRow("U03-b", "Quick", 2, all, Skill::grammar, false, false).bestText,
              "— WPM · 87%");
    EXPECT_EQ(unitRow("U03-s", "Talk", 2, all, Skill::speaking, false, false).bestText,
              "87% phát âm");

    row = unitRow("U03-e", "Empty", 0, UnitFacts{}, Skill::prompt, false, false);
    EXPECT_FALSE(row.complete); // total 0 is never all seen
    EXPECT_EQ(row.statusIcon, "circle");
    // With no references the strip and the level 5 figure are left out, while the progress text
    // still reads 0/0.
    EXPECT_TRUE(row.strip.empty());
    EXPECT_FALSE(row.fruitText);
    EXPECT_EQ(row.progressText, "0/0 mẫu đã học");
}

TEST(SkillPageModel, TitleButtonsAndReviewCard) {
    SkillInputs in = inputs(Skill::vocab, nullptr);
    in.due = 40;
    in.weak = 2;
    in.growing = 3;
    in.total = 50;
    in.learnNewUnitID = "U1";
    in.learnNewBatch = 5;
    auto vm = buildSkillViewModel(in);
    // Neither button repeats the 40 due: the title's offers 15 and the card's 20, while the counts
    // line gives the full figure.
    EXPECT_EQ(vm.reviewButton, "Ôn tập (15)");
    EXPECT_EQ(vm.reviewDueButton, "Ôn 20 cụm tới hạn");
    EXPECT_EQ(vm.startButton->title, "Học mới (5) (Enter)");
    EXPECT_EQ(vm.reviewCounts, "40 tới hạn · 2 cần củng cố · 3 đang nhớ · 50 đã gặp");
    // Speaking has no review of its own kind here: the request comes back as a vocab review of the
    // same size.
    EXPECT_EQ(dueReview(Skill::speaking, 20, false, 2),
              (apptypes::ReviewConfig{Skill::vocab, apptypes::ReviewFocus::due, 20, 2}));

    // With nothing due both buttons go, but the card stays while phrases have been met. It goes
    // once the total is 0, though the weak and growing counts are still set.
    in.due = 0;
    vm = buildSkillViewModel(in);
    EXPECT_FALSE(vm.reviewButton);
    EXPECT_TRUE(vm.reviewCard);
    EXPECT_FALSE(vm.reviewDueButton);
    in.total = 0;
    EXPECT_FALSE(buildSkillViewModel(in).reviewCard);

    // Speaking: only the title, the description and the lessons; continue is its only button.
    SkillInputs speak = inputs(Skill::speaking, nullptr);
    // Due phrases and a learn-new unit are filled in on purpose, to show that speaking ignores
    // them: the button continues with S2, not S1.
    speak.due = 40;
    speak.total = 40;
    speak.learnNewUnitID = "S1";
    speak.nextUnitID = "S2";
    speak.nextUnitTitle = "Greetings";
    vm = buildSkillViewModel(speak);
    EXPECT_FALSE(vm.reviewButton);
    EXPECT_FALSE(vm.skillBlock);
    EXPECT_FALSE(vm.reviewCard);
    EXPECT_EQ(vm.startButton->title, "Học tiếp: Greetings (Enter)");
    EXPECT_EQ(vm.startButton->unitID, "S2");
}

TEST(SkillPageModel, DifficultyControl) {
    SkillInputs in = inputs(Skill::grammar, nullptr);
    in.adaptiveHint = true;
    in.hint = 3;
    auto vm = buildSkillViewModel(in);
    // The adaptive hint wins over the stored 3, which takes effect again as soon as the flag is
    // off.
    EXPECT_EQ(vm.difficulty, -1);
    EXPECT_NE(vm.modeLine.find("Linh động theo trí nhớ"), std::string::npos);
    in.adaptiveHint = false;
    vm = buildSkillViewModel(in);
    EXPECT_EQ(vm.difficulty, 3);
    EXPECT_EQ(vm.modeLine, "Chép 3 vòng: Chữ đầu → Số chữ → Không gợi ý.");
}

TEST(SkillPageModel, TracksSampleAndNextMarker) {
    const auto catalog = twoTrackCatalog();
    SkillInputs in = inputs(Skill::writing, &catalog);
    in.sample = SampleUnit{"sample-writing", "A2", "Mẫu", "Thư", 6};
    in.nextUnitID = "W1-u2";
    in.signedIn = true;
    struct Case {
        CurriculumTrack track;
        bool sample;
        std::vector<std::string> lessons;
        size_t sections;
    };
    // The sample's level is A2, so it appears with the foundation lessons and is dropped when only
    // the exam track is shown.
    const Case cases[] = {
        {CurriculumTrack::all, true, {"Foundation", "Exam"}, 2},
        {CurriculumTrack::foundation, true, {"Foundation"}, 1},
        {CurriculumTrack::exam, false, {"Exam"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.track)));
        in.track = c.track;
        const auto vm = buildSkillViewModel(in);
        EXPECT_TRUE(vm.trackRow);
        EXPECT_EQ(vm.sampleRow.has_value(), c.sample);
        ASSERT_EQ(vm.sections.size(), c.sections);
        std::vector<std::string> titles;
        for (const auto &s : vm.sections)
            for (const auto &b : s.blocks)
                titles.push_back(b.title);
        EXPECT_EQ(titles, c.lessons);
    }
    // The loop left the track at exam, which has one section; the checks below need both.
    in.track = CurriculumTrack::all;
    auto vm = buildSkillViewModel(in);
    EXPECT_EQ(vm.sampleHeading, "Lộ trình Nền tảng · CEFR");
    EXPECT_EQ(vm.sections[1].heading,
              "Lộ trình Luyện thi · Chuẩn kỳ thi (TOEIC · IELTS · VSTEP · Cambridge)");
    // This refers into the current view model, so it must not be read after vm is assigned again
    // below.
    const auto &rows = vm.sections[0].blocks[0].rows;
    EXPECT_FALSE(rows[0].next);
    EXPECT_TRUE(rows[1].next); // exactly the next unit

    // A learn-new proposal wins the marker over the next unfinished unit.
    in.learnNewUnitID = "W2-u1";
    vm = buildSkillViewModel(in);
    EXPECT_FALSE(vm.sections[0].blocks[0].rows[1].next);
    EXPECT_TRUE(vm.sections[1].blocks[0].rows[0].next);

    // Grammar never shows the sample; vocab does under its own heading.
    SkillInputs grammar = inputs(Skill::grammar, nullptr);
    grammar.sample = in.sample;
    EXPECT_FALSE(buildSkillViewModel(grammar).sampleRow);
    SkillInputs vocab = inputs(Skill::vocab, nullptr);
    vocab.sample = in.sample;
    vm = buildSkillViewModel(vocab);
    EXPECT_EQ(vm.sampleHeading, "Dữ liệu mẫu Wireframe v2");
    // The row's title joins the sample's lesson and unit titles.
    EXPECT_EQ(vm.sampleRow->title, "Mẫu · Thư");
    EXPECT_FALSE(vm.trackRow);
}

TEST(SkillPageModel, LessonHeaderSums) {
    kqcontent::Catalog catalog;
    // The first lesson has no units, and the second has catalog counts (5 and 9) that differ from
    // the totals in the facts (4 and 3).
    catalog.lessons = {{"L0", "A1", "Empty", {}},
                       {"L1", "A1", "Two", {{"U03-a", "a", 5}, {"U03-b", "b", 9}}}};
    SkillInputs in = inputs(Skill::vocab, &catalog);
    const std::map<std::string, UnitFacts> facts = {{"U03-a", {2, 4, {1, 1, 0, 0}, {}}},
                                                    {"U03-b", {1, 3, {1, 0, 0}, {}}}};
    // The lookup throws for an unknown ID, so the test also fails if the builder asks about a unit
    // that is not in the catalog.
    in.facts = [&](const std::string &id) { return facts.at(id); };
    const auto vm = buildSkillViewModel(in);
    ASSERT_EQ(vm.sections.size(), 1u);
    // An empty lesson counts as 0 of 1, so its total is never zero.
    EXPECT_EQ(vm.sections[0].blocks[0].countText, "0/1 đã học");
    EXPECT_EQ(vm.sections[0].blocks[0].shownAll, 1);
    // Seen is 2 + 1 and the total 4 + 3. The row below takes the larger of its two totals instead,
    // 9 over 3, so a header need not equal the sum of its rows.
    EXPECT_EQ(vm.sections[0].blocks[1].countText, "3/7 đã học"); // the totals, not the counts
    EXPECT_EQ(vm.sections[0].blocks[1].rows[1].progressText, "1/9 cụm đã học");
}

} // namespace
