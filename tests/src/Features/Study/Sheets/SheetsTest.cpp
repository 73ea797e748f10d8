// The lesson sheets on screen over a real coordinator: what their controls store and when, and
// what their buttons open.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <optional>

#include "DesignSystem/ThemedText.h"
#include "Features/Study/Sheets/FocusCard.h"
#include "Features/Study/Sheets/HintLevelsSheet.h"
#include "Features/Study/Sheets/LessonConfigSheet.h"
#include "Features/Study/Sheets/QuickTypingSettingsSheet.h"
#include "Features/Study/Sheets/ReviewSheet.h"
#include "Features/Study/Sheets/StartSheet.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "SheetsFixture.h"

namespace {

using apptypes::Prefs;
using apptypes::ReviewFocus;
using apptypes::Skill;
using masteryv2::HintLevelConfig;
using masteryv2::LessonStepRow;
using sheetstest::SheetsFixture;
using namespace studysheets;

// Picks the segment showing `label`, as a click does.
void pick(hqxthemekit::Segmented *picker, const QString &label) {
    // Options are pairs of an id and the label shown, so a test names the visible text and the
    // signal carries the id. The label must match exactly: "1,3×" needs its decimal comma. The
    // signal is emitted directly, without a mouse event, and the helper leaves the selection
    // itself to whatever is connected to it.
    for (const auto &o : picker->options())
        if (o.second == label) {
            emit picker->activated(o.first);
            return;
        }
    // A label that is not there is recorded as a failure but does not end the test, so later
    // expectations still run, without the change this pick should have made.
    ADD_FAILURE() << "no segment " << label.toStdString();
}

// The label of the segment shown as chosen; empty when none is.
QString chosen(const hqxthemekit::Segmented *picker) {
    for (const auto &o : picker->options())
        if (o.first == picker->selection())
            return o.second;
    // A null QString compares equal to an empty one, so callers can check for "none chosen"
    // against QString().
    return {};
}

void choose(QComboBox *box, int index) {
    // The index is set first, so that a slot run by the signal below reads the new entry when it
    // asks the box.
    box->setCurrentIndex(index);
    // QComboBox emits activated for user interaction and not for setCurrentIndex, so a slot
    // connected to it would miss the choice without this line.
    emit box->activated(index);
}

// Each sheet opens at the interface size of the window below it: its width, padding, texts and
// standard controls grow with the size, it stays within the default window, what does not fit
// in its height scrolls, and the button that Return presses stays in view.
TEST_F(SheetsFixture, EverySheetFollowsTheWindowsInterfaceSize) {
    // The height replaces the fixture's 800. The width of 1200 matters too: it caps the step
    // editor at the larger scales.
    root->resize(1200, 760);
    const auto refs = app->unitRefs(vocabUnit(), Skill::vocab);
    makeDue(refs, 3);
    // The factories below dereference the start and review requests, so both must be set before
    // the first sheet is opened.
    app->setStartRequest(app::StartRequest{vocabUnit(), Skill::vocab});
    app->askReview(std::nullopt, std::nullopt);
    const struct {
        const char *name;
        int width;
        int padding;
        // A factory rather than a sheet, because a new sheet is built for each scale, after that
        // scale has been set.
        std::function<SheetFrame *()> open;
    } sheets[] = {
        {"start sheet", 480, 24,
         [&] { return new StartSheet(app, *app->startRequest(), nullptr, root.get()); }},
        {"review sheet", 500, 24,
         [&] { return new ReviewSheet(app, *app->reviewRequest(), nullptr, root.get()); }},
        {"hint levels", 760, 24, [&] { return new HintLevelsSheet(app, nullptr, root.get()); }},
        {"step editor", 900, 24, [&] { return new LessonConfigSheet(app, nullptr, root.get()); }},
        {"quick settings", 780, 22,
         [&] { return new QuickTypingSettingsSheet(app, Skill::vocab, nullptr, root.get()); }},
    };
    // Taken as QFontInfo because a font set in points reports a pixel size of -1, whereas the
    // resolved font has a real one to scale from.
    const QFontInfo body(QApplication::font());
    for (const auto &s : sheets) {
        SCOPED_TRACE(s.name);
        // Holds the title's size at scale 1.0 and starts empty for each sheet. The scale 1.0 must
        // therefore stay first in the list below: it supplies the baseline for 1.35 and 1.5.
        std::optional<double> title100;
        for (const double k : {1.0, 1.35, 1.5}) {
            SCOPED_TRACE(k);
            context->setUiScale(k);
            // The sheet is a child of root but owned here. It is destroyed at the end of the pass,
            // which also takes it off root's child list, so root does not delete it again and the
            // next scale starts without it.
            std::unique_ptr<SheetFrame> sheet(s.open());
            sheet->show();
            // Delivers the pending layout requests now, so that the sizes read below are settled
            // ones, without running the rest of the event queue.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // The cap takes effect for the step editor: 900 at 1.35 gives 1215 and at 1.5 gives
            // 1350, both cut to 1200. The hint levels at 1.5 need 1140 and keep it.
            EXPECT_EQ(sheet->width(), std::min(qRound(s.width * k), root->width()));
            EXPECT_LE(sheet->height(), root->height());
            // Rounded to whole pixels: the quick settings' padding of 22 at 1.35 is 29.7, so 30,
            // and the spacing of 14 is 18.9, so 19.
            EXPECT_EQ(sheet->column()->contentsMargins().left(), qRound(s.padding * k));
            EXPECT_EQ(sheet->column()->spacing(), qRound(14 * k));
            // The title, the sheet's first text, in the sheet's title style.
            const auto *title = sheet->findChild<designsystem::ThemedLabel *>();
            ASSERT_NE(title, nullptr);
            if (!title100)
                title100 = title->font().pixelSize();
            // A whole pixel of tolerance, since pixel sizes are integers and the baseline may
            // itself have been rounded before it is multiplied.
            EXPECT_NEAR(title->font().pixelSize(), *title100 * k, 1.0);
            for (const QPushButton *b : sheet->findChildren<QPushButton *>()) {
                EXPECT_NEAR(QFontInfo(b->font()).pixelSize(), body.pixelSize() * k, 0.5)
                    << b->text().toStdString();
            }
            // The button Return presses is in view as the sheet opens, scrolled or not.
            for (const QPushButton *b : sheet->findChildren<QPushButton *>()) {
                if (!b->isDefault())
                    continue;
                // Both rectangles are mapped into the sheet's coordinates, as the button and the
                // viewport may sit under different parents.
                const QRect shown(b->mapTo(sheet.get(), QPoint()), b->size());
                const QWidget *viewport = sheet->findChild<QScrollArea *>()->viewport();
                const QRect view(viewport->mapTo(sheet.get(), QPoint()), viewport->size());
                EXPECT_TRUE(sheet->rect().contains(shown)) << b->text().toStdString();
                // A button outside the scroll area needs no more than to lie within the sheet. One
                // inside it could pass that check and still be scrolled out of sight, so it must
                // also lie within the viewport.
                if (viewport->isAncestorOf(b)) {
                    EXPECT_TRUE(view.contains(shown)) << b->text().toStdString();
                }
            }
            // Every control is within the sheet's content, which scrolls where it is taller.
            auto *scroll = sheet->findChild<QScrollArea *>();
            ASSERT_NE(scroll, nullptr);
            const QWidget *content = scroll->widget();
            // The content may not be squeezed below its minimum to avoid scrolling.
            EXPECT_GE(content->height(), content->minimumSizeHint().height());
            // The scroll range must equal the overflow: content 900 tall in a viewport of 700
            // gives 200, and content that fits gives 0.
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(),
                      std::max(0, content->height() - scroll->viewport()->height()));
        }
    }
}

TEST_F(SheetsFixture, StartSheetStartsWithItsChoicesAndDropsThemOnCancel) {
    const std::string unit = vocabUnit();
    app->setStartRequest(app::StartRequest{unit, Skill::vocab});
    // Without a delete-on-close attribute the sheet outlives its own closing, so the test can go
    // on reading it and deletes it by hand.
    auto *sheet = new StartSheet(app, *app->startRequest(), nullptr, root.get());
    sheet->show();
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 480);
    EXPECT_EQ(sheet->difficultyPicker()->currentText(),
              QStringLiteral("Linh động (theo trí nhớ từng từ)"));

    // The toggles store at once; a cancel keeps them and drops the pickers' choices.
    sheet->retryToggle()->click();
    EXPECT_FALSE(app->save().prefs.retryMissedInRound);
    choose(sheet->difficultyPicker(), 2); // "Chữ đầu" (3)
    EXPECT_EQ(sheet->choice().hint, 3);
    // The picked level is so far held in the sheet's choice alone; the stored preference still
    // says adaptive.
    EXPECT_TRUE(app->save().prefs.adaptiveHint);
    sheet->cancelButton()->click();
    EXPECT_FALSE(app->startRequest());
    EXPECT_TRUE(app->save().prefs.adaptiveHint);
    EXPECT_FALSE(app->save().prefs.retryMissedInRound);
    delete sheet;

    // Return presses the default button: the round opens with the choices stored.
    app->setStartRequest(app::StartRequest{unit, Skill::vocab});
    // A new sheet on the same unit. The retry toggle stored by the first one stays off, but its
    // level is gone, so it is chosen again.
    sheet = new StartSheet(app, *app->startRequest(), nullptr, root.get());
    sheet->show();
    choose(sheet->difficultyPicker(), 2);
    choose(sheet->voicePicker(), 2);
    pick(sheet->modePicker(), QStringLiteral("Nhìn rồi gõ"));
    // The explanation is read before the start, which shows that the model follows the pickers
    // while the sheet is open.
    EXPECT_EQ(sheet->model().explanation, "Chép 3 vòng: Chữ đầu → Số chữ → Nghĩa.");
    // The key goes to the sheet, not to a button, so the start depends on which button is the
    // default one.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(app->startRequest());
    const Prefs &p = app->save().prefs;
    // Choosing a fixed level has two effects on the stored preferences: adaptive hints go off and
    // the level is kept for this skill.
    EXPECT_FALSE(p.adaptiveHint);
    EXPECT_EQ(p.hint(Skill::vocab), 3);
    EXPECT_EQ(p.voice, "gb-bm_george");
    EXPECT_FALSE(p.sayShow);
    EXPECT_EQ(app->screen(), app::Screen::typing(unit, Skill::vocab));
    // The batch is tied to the unit only if the sheet offered one, which depends on the unit's
    // content and progress.
    if (sheet->model().offersBatch) {
        EXPECT_EQ(app->activeNewBatchUnit(), unit);
    }
    delete sheet;
}

TEST_F(SheetsFixture, StartSheetFollowsTheUnitsProgress) {
    const std::string unit = vocabUnit();
    const auto refs = app->unitRefs(unit, Skill::vocab);
    ASSERT_GE(refs.size(), 2u);
    // Built on the stack with root as parent: it is destroyed when the test body ends, before
    // TearDown deletes root. The request is passed in directly, so the coordinator holds none.
    StartSheet sheet(app, app::StartRequest{unit, Skill::vocab}, nullptr, root.get());
    const std::string all = std::to_string(refs.size());
    EXPECT_EQ(sheet.model().figures.front().text, "0/" + all + " đã học");
    // The sheet stays open during this update. The figures below are read from the same object, so
    // its model has to follow changes in the coordinator.
    app->update([&](apptypes::SaveData &s) {
        for (const auto &ref : refs)
            s.manualMastery[ref] = 2;
    });
    EXPECT_EQ(sheet.model().figures.front().text, all + "/" + all + " đã học");
    EXPECT_EQ(sheet.model().figures.size(), 1u);
    // The sheet has not been shown, so isVisible would be false for a button that is not hidden as
    // well. isVisibleTo tells whether it would appear along with the sheet.
    EXPECT_FALSE(sheet.wholeUnitButton()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.defaultButton()->text(), QStringLiteral("Bắt đầu (Enter)"));
}

TEST_F(SheetsFixture, ReviewSheetStartsTheChosenReviewOrCancelsWithoutStoring) {
    const auto refs = app->unitRefs(vocabUnit(), Skill::vocab);
    ASSERT_GE(refs.size(), 3u);
    // The three items fall due 2, 3 and 4 seconds before the fixture's clock. They are the 3 in
    // the start button's text below.
    makeDue(refs, 3);
    const apptypes::ReviewConfig before = app->activeReview();

    // With neither skill nor focus given, the sheet has to settle on both itself; here it takes
    // vocabulary and the due items.
    app->askReview(std::nullopt, std::nullopt);
    ASSERT_TRUE(app->reviewRequest());
    auto *sheet = new ReviewSheet(app, *app->reviewRequest(), nullptr, root.get());
    sheet->show();
    EXPECT_EQ(sheet->choice().skill, Skill::vocab);
    EXPECT_EQ(sheet->choice().focus, ReviewFocus::due);
    EXPECT_EQ(sheet->startButton()->text(), QStringLiteral("Ôn 3 cụm Từ vựng (Enter)"));
    EXPECT_TRUE(sheet->cards()[0]->card().selected);

    // An empty group: the notice shows and Return does nothing.
    sheet->cards()[2]->click(); // growing
    EXPECT_FALSE(sheet->startButton()->isEnabled());
    EXPECT_FALSE(sheet->notice()->isHidden());
    // The default button is disabled here, so the request must survive the key press.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(app->reviewRequest());
    sheet->cancelButton()->click();
    EXPECT_FALSE(app->reviewRequest());
    EXPECT_EQ(app->activeReview(), before);
    delete sheet;

    app->askReview(Skill::vocab, ReviewFocus::due);
    sheet = new ReviewSheet(app, *app->reviewRequest(), nullptr, root.get());
    sheet->show();
    // Index and value differ in both pickers: entry 0 is a limit of 10 and entry 3 is hint level
    // 2. They are the 10 and the 2 in the configuration compared below.
    choose(sheet->limitPicker(), 0); // 10
    choose(sheet->hintPicker(), 3);  // level 2
    EXPECT_EQ(sheet->model().hintExplanation, "Giữ cố định mức gợi ý này cho cả lượt ôn.");
    // Read before the start, because the check is that starting a review raises the number,
    // whatever it was.
    const long long session = app->reviewSessionID();
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(app->reviewRequest());
    EXPECT_EQ(app->activeReview(), (apptypes::ReviewConfig{Skill::vocab, ReviewFocus::due, 10, 2}));
    EXPECT_EQ(app->screen(), app::Screen::typing("review", Skill::vocab));
    EXPECT_GT(app->reviewSessionID(), session);
    delete sheet;
}

TEST_F(SheetsFixture, QuickSettingsStoreEachChangeAndResetFourteenFields) {
    QuickTypingSettingsSheet sheet(app, Skill::vocab, nullptr, root.get());
    EXPECT_EQ(sheet.width(), 780);
    // control() gives null for a setting this skill's sheet leaves out. Vocabulary has the meaning
    // toggle but not the bilingual one.
    ASSERT_TRUE(sheet.control(QuickSetting::typeMeaning));
    EXPECT_FALSE(sheet.control(QuickSetting::bilingualEnabled));
    // The fixed level has no effect while hints are adaptive, so its row is disabled until "Cố
    // định" is picked further down.
    EXPECT_FALSE(sheet.row(QuickSetting::fixedHint)->isEnabled());

    // Every control changed, then the reset.
    for (const QuickSetting s :
         {QuickSetting::typeMeaning, QuickSetting::quizAfterTyping,
          QuickSetting::retryMissedInRound, QuickSetting::allowManualMastery,
          QuickSetting::showImage, QuickSetting::showIPA, QuickSetting::showPOS,
          QuickSetting::showKeyboard, QuickSetting::showSpeedAccuracy, QuickSetting::wordAudio,
          QuickSetting::autoPlay, QuickSetting::sounds})
        static_cast<QCheckBox *>(sheet.control(s))->click();
    // The cast is unchecked, so this may be called only for settings whose control is a Segmented.
    const auto seg = [&](QuickSetting s) {
        return static_cast<hqxthemekit::Segmented *>(sheet.control(s));
    };
    pick(seg(QuickSetting::adaptiveHint), QStringLiteral("Cố định"));
    EXPECT_TRUE(sheet.row(QuickSetting::fixedHint)->isEnabled());
    pick(seg(QuickSetting::fixedHint), QStringLiteral("1"));
    pick(seg(QuickSetting::fontSize), QStringLiteral("Lớn"));
    // The label is not the stored number: "1,3×" stores 1.15.
    pick(seg(QuickSetting::rate), QStringLiteral("1,3×"));
    choose(static_cast<QComboBox *>(sheet.control(QuickSetting::voice)), 1);
    // These five are changed in the stored data and not through the sheet. The first four belong
    // to the reset; the input method is among the fields it must leave alone.
    app->update([](apptypes::SaveData &s) {
        s.prefs.bilingualEnabled = false;
        s.prefs.bilingualOrder = apptypes::BilingualOrder::enFirst;
        s.prefs.vietnameseToneMode = masteryv2::VietnameseToneMode::withoutTones;
        s.prefs.showPromptVi = false;
        s.prefs.vietnameseInputMethod = apptypes::VietnameseInputMethod::vni;
    });
    // A copy, not a reference, since it has to keep the values from before the reset for the
    // comparison afterwards.
    Prefs changed = app->save().prefs;
    EXPECT_DOUBLE_EQ(changed.rate, 1.15);
    EXPECT_EQ(changed.fontSize, 2);
    EXPECT_EQ(changed.fixedHintV2, 1);
    EXPECT_EQ(changed.voice, "gb-bf_emma");

    sheet.resetButton()->click();
    const Prefs &p = app->save().prefs;
    // Default-constructed preferences supply the expected bilingual and tone values; the other
    // expected defaults are written out.
    const Prefs fresh;
    // The fourteen go back together ...
    EXPECT_EQ(p.bilingualEnabled, fresh.bilingualEnabled);
    EXPECT_EQ(p.bilingualOrder, fresh.bilingualOrder);
    EXPECT_EQ(p.vietnameseToneMode, fresh.vietnameseToneMode);
    EXPECT_EQ(p.adaptiveHint, true);
    EXPECT_EQ(p.fixedHintV2, 3);
    EXPECT_EQ(p.showIPA, true);
    EXPECT_EQ(p.showPOS, true);
    EXPECT_EQ(p.showKeyboard, true);
    EXPECT_EQ(p.showSpeedAccuracy, true);
    EXPECT_EQ(p.showPromptVi, true);
    EXPECT_EQ(p.fontSize, 1);
    EXPECT_EQ(p.wordAudio, false);
    EXPECT_EQ(p.autoPlay, true);
    EXPECT_DOUBLE_EQ(p.rate, 1.0);
    // ... and the other eight stay as the learner set them.
    EXPECT_EQ(p.typeMeaning, changed.typeMeaning);
    EXPECT_EQ(p.quizAfterTyping, changed.quizAfterTyping);
    EXPECT_EQ(p.retryMissedInRound, changed.retryMissedInRound);
    EXPECT_EQ(p.showImage, changed.showImage);
    EXPECT_EQ(p.allowManualMastery, changed.allowManualMastery);
    EXPECT_EQ(p.voice, changed.voice);
    EXPECT_EQ(p.sounds, changed.sounds);
    EXPECT_EQ(p.vietnameseInputMethod, changed.vietnameseInputMethod);
    // Adaptive hints are back on, so the row is disabled again, and the open sheet shows the
    // restored values without being rebuilt by the test.
    EXPECT_FALSE(sheet.row(QuickSetting::fixedHint)->isEnabled());
    EXPECT_EQ(chosen(seg(QuickSetting::fontSize)), QStringLiteral("Vừa"));

    // A stored size the sheet does not offer shows no segment chosen.
    app->update([](apptypes::SaveData &s) { s.prefs.fontSize = 3; });
    // Size 3 matches no option's id, so the lookup runs through the options and returns the empty
    // string.
    EXPECT_EQ(chosen(seg(QuickSetting::fontSize)), QString());
    EXPECT_FALSE(sheet.model().cards[2].rows.back().selected);
}

TEST_F(SheetsFixture, QuickSettingsLeadOnToTheEditors) {
    auto *sheet = new QuickTypingSettingsSheet(app, Skill::listening, nullptr, root.get());
    // Closing now schedules the sheet's deletion instead of deleting it on the spot, so isVisible
    // can still be asked right after the click.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    ASSERT_TRUE(sheet->control(QuickSetting::bilingualOrder));
    sheet->stepsButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(app->lessonConfigSkill(), "listening");
    EXPECT_TRUE(app->showLessonConfig());
    // Deferred deletions are delivered here by naming their event type. From this line on the old
    // pointer is dangling, until it is given the next sheet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    sheet = new QuickTypingSettingsSheet(app, Skill::vocab, nullptr, root.get());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    // Escape must close the sheet without leading on. The hint levels flag is the one checked,
    // since the step editor's flag was already raised by the first part.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(app->showHintLevels());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // No delete-on-close this time, so the sheet is deleted by hand at the end.
    sheet = new QuickTypingSettingsSheet(app, Skill::vocab, nullptr, root.get());
    sheet->open();
    sheet->hintLevelsButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(app->showHintLevels());
    delete sheet;
}

TEST_F(SheetsFixture, HintLevelSwitchesAreStoredAtOnceAndResetBringsTheDefaultsBack) {
    HintLevelsSheet sheet(app, nullptr, root.get());
    ASSERT_EQ(sheet.rows().size(), 4u);
    // Rows count from 0 and levels from 1, so row 1 is level 2. Each underscore stands for one
    // hidden letter; without word lengths, a single "…" replaces them whatever the length.
    EXPECT_EQ(sheet.rows()[1].preview->text(), QStringLiteral("t__ e____ b___"));

    sheet.rows()[1].switches[2]->click(); // level 2 without word lengths
    EXPECT_FALSE(app->hintConfig(2).showWordLength);
    EXPECT_EQ(sheet.rows()[1].preview->text(), QStringLiteral("t… e… b…"));
    sheet.rows()[1].switches[3]->click(); // highlighting: stored, same preview
    EXPECT_FALSE(app->hintConfig(2).highlightNextKey);
    EXPECT_EQ(sheet.rows()[1].preview->text(), QStringLiteral("t… e… b…"));
    EXPECT_EQ(app->hintConfig(2).name, "Chữ đầu") << "the stored name is written back as read";

    sheet.resetButton()->click();
    EXPECT_EQ(app->save().prefs.hintLevelsV2, HintLevelConfig::defaults());
    EXPECT_TRUE(sheet.rows()[1].switches[2]->isChecked());
    EXPECT_EQ(sheet.rows()[1].preview->text(), QStringLiteral("t__ e____ b___"));

    // An empty stored list shows the header alone; the reset brings the four rows back.
    app->update([](apptypes::SaveData &s) { s.prefs.hintLevelsV2.clear(); });
    // The rows are rebuilt when the stored list changes, so they are asked for afresh each time
    // and no reference to a row is kept across an update or a reset.
    EXPECT_TRUE(sheet.rows().empty());
    sheet.resetButton()->click();
    EXPECT_EQ(sheet.rows().size(), 4u);

    sheet.doneButton()->click();
    EXPECT_FALSE(app->showHintLevels());
}

TEST_F(SheetsFixture, StepEditorKeepsEditsUntilSaved) {
    // Set before the sheet is built, which takes its kind, its rows and its selected tab from it.
    app->setLessonConfigSkill("grammar");
    auto *sheet = new LessonConfigSheet(app, nullptr, root.get());
    sheet->show();
    EXPECT_EQ(sheet->kind(), "grammar");
    EXPECT_EQ(sheet->rows(), LessonStepRow::defaultTable("grammar"));
    EXPECT_EQ(sheet->kindPicker()->selection().toInt(), 1);
    EXPECT_FALSE(sheet->rowWidgets()[3].quiz->isEnabled());
    EXPECT_TRUE(sheet->rowWidgets()[2].quiz->isEnabled());

    // Edits are dropped by another tab.
    sheet->rowWidgets()[0].readWord->click();
    // Entry 2 stands for 3 repetitions, as the next line checks.
    choose(sheet->rowWidgets()[0].reps, 2);
    EXPECT_EQ(sheet->rows()[0].reps, 3);
    pick(sheet->kindPicker(), QStringLiteral("Writing"));
    EXPECT_EQ(sheet->rows(), LessonStepRow::defaultTable("writing"));
    // Going back to the first tab must bring the table without the edits made above, which shows
    // that they were not kept aside for it.
    pick(sheet->kindPicker(), QStringLiteral("Grammar"));
    EXPECT_EQ(sheet->rows(), LessonStepRow::defaultTable("grammar"));
    EXPECT_TRUE(app->save().prefs.lessonStepConfigs.empty());

    // "Lưu" stores exactly the rows shown and closes.
    sheet->rowWidgets()[1].typeMeaning->click();
    choose(sheet->rowWidgets()[4].hint, 3);
    // Copied before Return, so that what is stored is compared with what was on screen at that
    // moment.
    std::vector<LessonStepRow> shown = sheet->rows();
    // Raised by hand because the sheet was built directly; otherwise the check that saving lowers
    // it would prove nothing.
    app->setShowLessonConfig(true);
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(app->stepTable("grammar"), shown);
    EXPECT_TRUE(shown[1].typeMeaning);
    EXPECT_EQ(shown[4].hintLevel, 3);
    EXPECT_FALSE(app->showLessonConfig());

    // The reset removes the stored table at once.
    sheet->resetButton()->click();
    EXPECT_FALSE(app->save().prefs.lessonStepConfigs.contains("grammar"));
    EXPECT_EQ(sheet->rows(), LessonStepRow::defaultTable("grammar"));
    delete sheet;

    // A kind without a tab selects none and is saved under its own key.
    app->setLessonConfigSkill("speaking");
    LessonConfigSheet speaking(app, nullptr, root.get());
    // No selection is an invalid variant, which differs from id 0: toInt would give 0 for both.
    EXPECT_FALSE(speaking.kindPicker()->selection().isValid());
    speaking.saveAndClose();
    EXPECT_EQ(app->save().prefs.lessonStepConfigs.at("speaking"),
              LessonStepRow::defaultTable("speaking"));
}

// The three note cards under the table stand equally tall, their faces side by side.
TEST_F(SheetsFixture, StepEditorNoteCardsAreEquallyTall) {
    LessonConfigSheet sheet(app, nullptr, root.get());
    sheet.show();
    // The heights and positions below mean something only once the layout has run.
    QCoreApplication::processEvents();
    const auto cards = sheet.findChildren<hqxthemekit::ThemedCard *>("noteCard");
    // Ends the test if a card is missing, since the minimum and maximum below are dereferenced and
    // need a list that is not empty.
    ASSERT_EQ(cards.size(), 3);
    // The notes differ in length, so cards of their own heights would differ.
    QList<int> own;
    // The height the card's text needs at the width it was given, regardless of the height the
    // layout chose.
    for (const auto *card : cards)
        own << card->heightForWidth(card->width());
    // Guards the test itself: if the notes happened to need the same height, the equality below
    // would hold without any levelling.
    EXPECT_NE(*std::min_element(own.begin(), own.end()), *std::max_element(own.begin(), own.end()));
    for (const auto *card : cards) {
        EXPECT_EQ(card->height(), cards.front()->height());
        EXPECT_EQ(card->y(), cards.front()->y());
    }
}

} // namespace
