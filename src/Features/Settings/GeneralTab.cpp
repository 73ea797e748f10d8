/*
 * Edits two separate stores. The interface language is written straight to the user defaults and
 * needs a relaunch to apply, while the start level and the menu bar toggle go through the
 * coordinator. `refresh` works out from both whether to offer the relaunch and which level to
 * select; it runs at construction, after a language choice and whenever the saved state changes.
 */
#include "Features/Settings/GeneralTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSettings>

#include <algorithm>

#include "App/AppServices/UILanguage.h"
#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/ThemedText.h"
#include "Features/Settings/Pref.h"
#include "Features/Settings/SettingsModels.h"
#include "Features/Settings/UpdateControl.h"
#include "KQProgress/AppUpdater.h"
#include "Localization/Localization.h"

namespace settings {

namespace {
// Position links these codes to the combo box entries: index 1 is "en" and must stay the entry
// "English". Reordering one list means reordering the other.
const QStringList kLanguages = {QStringLiteral("vi"), QStringLiteral("en"),
                                QStringLiteral("system")};
} // namespace

// Accepts null defaults and treats them like a missing key. A stored value is returned as it is,
// even if it is none of the offered languages.
QString storedLanguage(QSettings *defaults) {
    const QVariant v = defaults ? defaults->value(QStringLiteral("uiLanguage")) : QVariant();
    return v.isValid() ? v.toString() : QStringLiteral("vi");
}

GeneralTab::GeneralTab(const SettingsContext &context, QWidget *parent)
    : Form(parent), context_(context), language_(new QComboBox), startLevel_(new QComboBox) {
    app::AppCoordinator &app = *context_.app;
    section();
    language_->addItems(
        {QStringLiteral("Tiếng Việt"), QStringLiteral("English"), ltr("Theo hệ thống")});
    row(ltr("Ngôn ngữ giao diện"), language_);
    relaunchRow_ = new QWidget;
    auto *h = new QHBoxLayout(relaunchRow_);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new designsystem::ThemedLabel(
        ltr("Mở lại app để đổi ngôn ngữ."), {11.5, QFont::Normal, hqxthemekit::ThemeFontRole::body,
                                             designsystem::Token::textSecondary}));
    h->addStretch(1);
    auto *relaunch = new QPushButton(ltr("Mở lại ngay"));
    h->addWidget(relaunch);
    add(relaunchRow_);

    // Added in the order of `kStartLevels`, since both the handler and `refresh` convert between
    // index and level by position.
    for (const std::string &level : kStartLevels)
        startLevel_->addItem(QString::fromStdString(level));
    row(ltr("Trình độ bắt đầu"), startLevel_);
    caption(ltr("Học tiếp bắt đầu từ bài đầu của trình độ này."));
    bindPref(toggle(ltr("Hiện biểu tượng trên thanh menu")), pref(app, &apptypes::Prefs::menuBar));

    section(ltr("Cập nhật ứng dụng"));
    value(ltr("Phiên bản hiện tại"),
          context_.updater ? context_.updater->currentVersion() : QStringLiteral("0.0.0"));
    // Without an updater `update_` stays null, so callers of `updateControl()` must allow for
    // that.
    if (context_.updater) {
        update_ = new UpdateControl(context_.updater, false);
        add(update_);
    }

    // An unknown stored code gives -1 from `indexOf`, which the maximum turns into 0, so the box
    // shows Vietnamese. Nothing is written until the learner picks an entry.
    language_->setCurrentIndex(
        std::max<qsizetype>(0, kLanguages.indexOf(storedLanguage(context_.defaults))));
    connect(language_, &QComboBox::activated, this, [this](int index) {
        if (context_.defaults)
            context_.defaults->setValue(QStringLiteral("uiLanguage"), kLanguages[index]);
        // Writing to the defaults does not go through the coordinator, so no `saveChanged` follows
        // from it and the relaunch row has to be updated by hand.
        refresh();
    });
    connect(relaunch, &QPushButton::clicked, this, [this] {
        if (context_.relaunch)
            context_.relaunch();
    });
    connect(startLevel_, &QComboBox::activated, this, [this](int index) {
        const std::string &level = kStartLevels[std::size_t(index)];
        // "A1" stands for an unset level: choosing what is shown writes nothing.
        if (context_.app->save().progress.startLevel.value_or("A1") != level)
            context_.app->setStartLevel(level);
    });
    connect(&app, &app::AppCoordinator::saveChanged, this, &GeneralTab::refresh);
    refresh();
}

void GeneralTab::refresh() {
    const QString chosen = kLanguages[std::max(0, language_->currentIndex())];
    // Compares with the language the program was launched in, not the one stored before. After a
    // launch in "vi", choosing "en" shows the row and going back to "vi" hides it again.
    relaunchRow_->setVisible(chosen.toStdString() != appservices::UILanguage::launched());
    const auto &level = context_.app->save().progress.startLevel;
    const auto at = std::find(kStartLevels.begin(), kStartLevels.end(), level.value_or("A1"));
    const QSignalBlocker quiet(startLevel_);
    // A stored level outside the list clears the selection with -1 rather than showing a level the
    // learner does not have.
    startLevel_->setCurrentIndex(at == kStartLevels.end() ? -1 : int(at - kStartLevels.begin()));
}

} // namespace settings
