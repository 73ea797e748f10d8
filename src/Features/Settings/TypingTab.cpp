/*
 * Builds the form for mastery, difficulty, bilingual typing and extra steps, section by section in
 * the order shown. Most controls are bound straight to a field of Prefs, so no handler for them
 * appears here. The buttons instead call the coordinator, to reset the base speed or to ask for
 * one of two tables. What depends on saved values, the fixed hint row and the base speed text, is
 * brought up to date by refresh(), once at the end of construction and again on saveChanged.
 */
#include "Features/Settings/TypingTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/ThemedText.h"
#include "Features/Settings/Pref.h"
#include "Features/Settings/SettingsModels.h"
#include "HQXThemeKit/Segmented.h"
#include "Learner/MasteryV2/HintLevels.h"
#include "Localization/Localization.h"

namespace settings {

using apptypes::Prefs;

TypingTab::TypingTab(const SettingsContext &context, QWidget *parent)
    : Form(parent), context_(context), fixedHint_(new QComboBox),
      resetBaseline_(new QPushButton(ltr("Đặt lại tốc độ nền"))),
      stepTable_(new QPushButton(ltr("Mở bảng"))), hintLevels_(new QPushButton(ltr("Mở bảng"))) {
    // The coordinator must not be null and must outlast the tab's use of it, since the handlers
    // below reach it through context_.
    app::AppCoordinator &app = *context_.app;

    section(ltr("Mức thuộc 1–5 và bước học"));
    value(ltr("Thang mức thuộc"), ltr("1–5 (Hạt → Ra quả)"));
    row(ltr("Bước học theo dạng bài"), stepTable_);
    row(ltr("4 mức gợi ý cố định (0–3)"), hintLevels_);
    bindPref(toggle(ltr("Sửa mức thuộc bằng Alt+1–5")), pref(app, &Prefs::allowManualMastery));
    bindPref(toggle(ltr("Hiện lý do máy xếp mức")), pref(app, &Prefs::showMasteryReason));

    section(ltr("Mức độ khó khi học"));
    bindPref(toggle(ltr("Linh động theo mức thuộc từng từ (Mặc định)")),
             pref(app, &Prefs::adaptiveHint));
    Options<int> levels;
    // The list runs from level 3 down to 0. Each entry carries its level beside its label, so the
    // value does not depend on the position: the first entry is 3, not 0.
    for (int level = 3; level >= 0; --level)
        levels.push_back(
            {level, QString::number(level) + QStringLiteral(" · ") +
                        QString::fromStdString(masteryv2::HintLevelConfig::nameFor(level))});
    bindPref(fixedHint_, pref(app, &Prefs::fixedHintV2), levels);
    // The whole row is kept, not just the combo box, so that refresh() can hide the label together
    // with the control.
    fixedHintRow_ = row(ltr("Mức gợi ý cố định (0–3)"), fixedHint_);
    bindPref(toggle(ltr("Ôn lại cụm sai cuối vòng")), pref(app, &Prefs::retryMissedInRound));
    auto *batch = new QComboBox;
    // The value 0 stands for the automatic choice, not for an empty batch; the other values are
    // the batch sizes themselves.
    bindPref(batch, pref(app, &Prefs::newBatchSize),
             Options<int>{{0, ltr("Tự động (5 ngắn / 3 dài)")},
                          {3, ltr("3 cụm")},
                          {5, ltr("5 cụm")},
                          {8, ltr("8 cụm")},
                          {10, ltr("10 cụm")}});
    row(ltr("Số cụm mỗi lượt Học mới"), batch);
    auto *speed = new QWidget;
    auto *h = new QHBoxLayout(speed);
    h->setContentsMargins(0, 0, 0, 0);
    // The label starts empty and gets its text from refresh().
    baseline_ = new designsystem::ThemedLabel(
        QString(),
        {13, QFont::Normal, hqxthemekit::ThemeFontRole::body, designsystem::Token::textSecondary});
    h->addWidget(baseline_);
    h->addWidget(resetBaseline_);
    row(ltr("Tốc độ nền cá nhân"), speed);

    section(ltr("Gõ song ngữ (Writing, Reading, Listening, Prompt)"));
    bindPref(toggle(ltr("Gõ song ngữ xen kẽ Việt – Anh")), pref(app, &Prefs::bilingualEnabled));
    auto *order = new hqxthemekit::Segmented;
    bindPref(order, pref(app, &Prefs::bilingualOrder),
             Options<apptypes::BilingualOrder>{
                 {apptypes::BilingualOrder::viFirst, ltr("Tiếng Việt trước")},
                 {apptypes::BilingualOrder::enFirst, ltr("Tiếng Anh trước")}});
    row(ltr("Thứ tự gõ"), order);
    auto *method = new hqxthemekit::Segmented;
    bindPref(method, pref(app, &Prefs::vietnameseInputMethod),
             Options<apptypes::VietnameseInputMethod>{
                 {apptypes::VietnameseInputMethod::telex, QStringLiteral("Telex")},
                 {apptypes::VietnameseInputMethod::vni, QStringLiteral("VNI")},
                 {apptypes::VietnameseInputMethod::withoutTones, ltr("Không dấu")}});
    row(ltr("Kiểu gõ tiếng Việt nội bộ"), method);
    caption(ltr("Giữ bàn phím hệ thống ở tiếng Anh (US): app tự bỏ dấu Telex/VNI ở cụm tiếng Việt "
                "và không bị dính dấu khi sang cụm tiếng Anh."));
    bindPref(toggle(ltr("Hiện đề bài tiếng Việt")), pref(app, &Prefs::showPromptVi));

    section(ltr("Hiện thêm"));
    bindPref(toggle(ltr("Gõ thêm nghĩa tiếng Việt sau cụm tiếng Anh")),
             pref(app, &Prefs::typeMeaning));
    // The study flow is asked once, while the tab is built. Where it does not allow the choice
    // there is no toggle and quiz_ stays null, so a caller of quizToggle() must be ready for null.
    if (app.studyFlow().combineQuizWithTyping.allowUserToggle) {
        auto *quiz = toggle(ltr("Trắc nghiệm nghĩa sau khi gõ cụm mới"));
        bindPref(quiz, pref(app, &Prefs::quizAfterTyping));
        quiz_ = quiz;
    }
    footer(ltr("Tab nghe lại · Shift+Enter bỏ qua · Ctrl+0–3 đổi gợi ý · Alt+1–5 sửa mức thuộc · "
               "F6 tới các nút · Esc thoát bài."));

    // The handler leaves the label alone; the new speed appears when saveChanged next runs
    // refresh().
    connect(resetBaseline_, &QPushButton::clicked, this, [this] { context_.app->resetBaseline(); });
    connect(stepTable_, &QPushButton::clicked, this, [this] {
        // The skill is set before the table is asked for, so it is already "vocab" when the table
        // is to show.
        context_.app->setLessonConfigSkill("vocab");
        context_.app->setShowLessonConfig(true);
    });
    connect(hintLevels_, &QPushButton::clicked, this,
            [this] { context_.app->setShowHintLevels(true); });
    connect(&app, &app::AppCoordinator::saveChanged, this, &TypingTab::refresh);
    // The first call has to come this late: refresh() uses fixedHintRow_ and baseline_, which hold
    // no valid pointer until the lines above set them.
    refresh();
}

void TypingTab::refresh() {
    const apptypes::SaveData &save = context_.app->save();
    // A fixed level is offered only while the adaptive hint is off, so turning that toggle on
    // hides this row at the next saveChanged.
    fixedHintRow_->setVisible(!save.prefs.adaptiveHint);
    // The saved figure is in characters per minute and is shown as words of five: 212 / 5 = 42.4
    // reads as 42 WPM.
    baseline_->setText(baselineText(save.progress.baselineCpm));
}

} // namespace settings
