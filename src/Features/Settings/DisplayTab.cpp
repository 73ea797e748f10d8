/*
 * Builds the tab in its constructor and binds the preference controls, so that a choice is stored
 * through the coordinator and shown again when the saved state changes. Two captions need text of
 * their own instead: `refresh` works out the one under the interface scale, and `readSelfRate` the
 * one under the toggles. `refresh` runs on saved-state and effective-scale changes. The
 * self-rating summary costs a read of the log, so it is fetched only at construction, when the tab
 * is shown and when its toggle flips.
 */
#include "Features/Settings/DisplayTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QPushButton>

#include "App/Coordinator/AppCoordinator.h"
#include "App/Speaker/Speaker.h"
#include "DesignSystem/ThemedText.h"
#include "Features/Settings/Pref.h"
#include "Features/Settings/SettingsModels.h"
#include "HQXThemeKit/Segmented.h"
#include "Localization/Localization.h"

namespace settings {

using apptypes::Prefs;

DisplayTab::DisplayTab(const SettingsContext &context, QWidget *parent)
    : Form(parent), context_(context) {
    app::AppCoordinator &app = *context_.app;

    section(ltr("Cửa sổ"));
    value(ltr("Kích thước mặc định"), QStringLiteral("1200 × 760"));
    value(ltr("Kích thước nhỏ nhất"), QStringLiteral("960 × 640"));
    bindPref(toggle(ltr("Vào màn gõ thì toàn màn hình (Ctrl+Alt+F để thoát hoặc vào lại)")),
             pref(app, &Prefs::autoFullscreen));
    defaultSize_ = new QPushButton(ltr("Về kích thước mặc định"));
    buttons({defaultSize_});
    caption(ltr("Mở lại ở kích thước và vị trí lần cuối. Dưới kích thước nhỏ nhất, bàn phím ảo tự "
                "ẩn trước."));

    section(ltr("Cỡ chữ và màn gõ"));
    // The stored value is the percentage itself, with 0 kept for following the system; a value of
    // 125, for instance, would read "125%".
    Options<int> scales{{0, ltr("Theo hệ thống")}};
    for (int percent : kScales)
        scales.push_back({percent, QString::number(percent) + QLatin1Char('%')});
    auto *scale = new QComboBox;
    bindPref(scale, pref(app, &Prefs::scale), scales);
    row(ltr("Cỡ giao diện"), scale);
    // Created empty to hold its place under the scale row; the `refresh` at the end of the
    // constructor gives it its text.
    scaleCaption_ = caption(QString());
    auto *fontSize = new hqxthemekit::Segmented;
    bindPref(fontSize, pref(app, &Prefs::fontSize),
             Options<int>{{0, ltr("Nhỏ")}, {1, ltr("Vừa")}, {2, ltr("Lớn")}, {3, ltr("Rất lớn")}});
    row(ltr("Cỡ chữ khi gõ (cố định, không tự co)"), fontSize);
    auto *lineWidth = new hqxthemekit::Segmented;
    bindPref(lineWidth, pref(app, &Prefs::lineWidth),
             Options<int>{{0, ltr("Hẹp")}, {1, ltr("Vừa")}, {2, ltr("Rộng")}});
    row(ltr("Bề rộng dòng"), lineWidth);
    // Each toggle pairs its untranslated text with the member it edits. The loop below translates
    // the text and binds the member, so a new on/off preference needs only a line here.
    const std::pair<const char *, bool Prefs::*> toggles[] = {
        {"Ảnh minh hoạ, khung cố định 240×180", &Prefs::showImage},
        {"Cụm không có ảnh: giữ khung trống", &Prefs::keepEmptyImageFrame},
        {"Cây mức thuộc cạnh chữ gõ", &Prefs::showMasteryTree},
        {"Phiên âm", &Prefs::showIPA},
        {"Từ loại (Art, Adj, Noun…)", &Prefs::showPOS},
        {"Nghĩa tiếng Việt", &Prefs::showMeaning},
        {"Tốc độ và độ chính xác", &Prefs::showSpeedAccuracy},
        {"Bàn phím ảo tô phím kế tiếp", &Prefs::showKeyboard},
        {"Tự chấm sau mỗi cụm (kiểm cách tính mức thuộc)", &Prefs::selfRate},
    };
    for (const auto &[text, member] : toggles)
        bindPref(toggle(ltr(text)), pref(app, member));
    selfRate_ = caption(QString());
    // The style's id is what gets stored; the label is only shown.
    Options<std::string> styles;
    for (const auto &[id, label] : speaker::Speaker::styles())
        styles.push_back({id, QString::fromStdString(label)});
    auto *style = new QComboBox;
    bindPref(style, pref(app, &Prefs::imageStyle), styles);
    row(ltr("Kiểu ảnh minh hoạ"), style);
    reset_ = new QPushButton(ltr("Đặt lại mặc định"));
    buttons({reset_});

    connect(reset_, &QPushButton::clicked, this, [this] { context_.app->resetDisplay(); });
    // The shell may leave this callback unset, and calling an empty `std::function` throws, hence
    // the test.
    connect(defaultSize_, &QPushButton::clicked, this, [this] {
        if (context_.resetMainWindowSize)
            context_.resetMainWindowSize();
    });
    connect(&app, &app::AppCoordinator::saveChanged, this, &DisplayTab::refresh);
    connect(&app, &app::AppCoordinator::effectiveScaleChanged, this, &DisplayTab::refresh);
    // Comes before `refresh` so that `selfRateOn_` already matches the stored toggle and the log
    // is not read twice. It also hides the empty caption when the toggle starts off, which
    // `refresh` alone would not do, since it would see no change from the initial false.
    readSelfRate();
    refresh();
}

void DisplayTab::showEvent(QShowEvent *event) {
    Form::showEvent(event);
    // `refresh` ignores the summary while the toggle stays the same, so ratings logged in the
    // meantime are picked up here.
    readSelfRate();
}

void DisplayTab::refresh() {
    const Prefs &p = context_.app->save().prefs;
    // The scale in force, which the main window derives from this choice and the desktop's
    // text size together.
    scaleCaption_->setText(
        scaleCaption(context_.app->effectiveScale(),
                     QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF()));
    // The summary reads the log: only when the toggle turns on, never on every change.
    if (p.selfRate != selfRateOn_) {
        selfRateOn_ = p.selfRate;
        // Runs for both directions of the flip: switching off hides the caption and returns before
        // the log is touched.
        readSelfRate();
    }
}

void DisplayTab::readSelfRate() {
    selfRateOn_ = context_.app->save().prefs.selfRate;
    selfRate_->setVisible(selfRateOn_);
    if (!selfRateOn_)
        return;
    const app::SelfRateSummary summary = context_.app->selfRateSummary();
    selfRate_->setText(selfRateCaption(summary.n, summary.close));
}

} // namespace settings
