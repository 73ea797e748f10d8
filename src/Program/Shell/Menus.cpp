/*
 * Builds the application, study and typing menus on the window's menu bar and turns each chosen
 * item into a call on the coordinator, the updater or the quit guard. State flows back through one
 * path: the coordinator's and the updater's change signals run `follow`, which takes a fresh
 * `MenuModel` and writes its texts and enabled states onto the actions. The constructor creates
 * the actions, connects those signals and then calls `follow` once, because the hint and toggle
 * items start with empty titles. The window adds one thing the model does not know, whether the
 * pages are covered, through `setPagesCovered`.
 */
#include "Program/Shell/Menus.h"
#include "Localization/QtText.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "App/Coordinator/AppCoordinator.h"
#include "KQProgress/AppUpdater.h"
#include "Learner/MasteryV2/HintLevels.h"
#include "Localization/Localization.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/SettingsEntry.h"
#include "Program/Shell/StudyActions.h"

namespace shell {

namespace {

// The object name is the key `action` searches by, so it must stay unique among the menus' actions
// and does not change with the language, unlike the title.
QAction *add(QMenu *menu, const char *name, const QString &title, const QKeySequence &keys = {}) {
    QAction *a = menu->addAction(title);
    a->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty())
        a->setShortcut(keys);
    return a;
}

} // namespace

// Takes a snapshot and keeps no reference to its arguments. `updater` may be null, which counts as
// not busy.
MenuModel MenuModel::of(const app::AppCoordinator &app, const kqprogress::AppUpdater *updater) {
    MenuModel m;
    m.hintsEnabled = app.screen().kind == app::Screen::Kind::typing;
    // The array index is the level itself, so `hints[2]` reads "Gợi ý 2 · " followed by the name
    // of level 2. `follow` relies on the same indexing.
    for (int n = 0; n < 4; ++n)
        m.hints[std::size_t(n)] =
            l10n::qtr("Gợi ý %lld · %@", {n, masteryv2::HintLevelConfig::nameFor(n)});
    m.updateEnabled = !updater || !updater->state().busy();
    m.studyEnabled = !app.pending().has_value();
    m.syncEnabled = app.account().has_value();
    const apptypes::Prefs &p = app.save().prefs;
    // Each toggle names the mode a click leads to, not the current one: with `sayShow` on, the
    // item offers "Nhìn rồi gõ".
    m.sayShow =
        p.sayShow ? l10n::qtr("Chuyển sang Nhìn rồi gõ") : l10n::qtr("Chuyển sang Nghe rồi gõ");
    m.keyboard = p.showKeyboard ? l10n::qtr("Ẩn bàn phím ảo") : l10n::qtr("Hiện bàn phím ảo");
    return m;
}

Menus::Menus(ShellContext &context, QuitGuard &guard, QMenuBar *bar, QObject *parent)
    : QObject(parent), context_(context), guard_(guard), bar_(bar) {
    app::AppCoordinator &app = *context_.app;

    QMenu *appMenu = bar_->addMenu(l10n::qtr("Quenwick Grove"));
    update_ = add(appMenu, "checkForUpdates", l10n::qtr("Kiểm tra cập nhật…"));
    // The settings pane is brought up before the check starts, since that is where the answer
    // shows. Without an updater the item still opens the pane and does nothing more.
    connect(update_, &QAction::triggered, this, [this] {
        context_.app->setSection(app::Pane{app::Pane::Kind::settings});
        context_.app->setScreen(app::Screen::main());
        if (context_.updater)
            context_.updater->check(false);
    });
    if (context_.updater)
        connect(context_.updater, &kqprogress::AppUpdater::stateChanged, this, &Menus::follow);
    QAction *preferences =
        add(appMenu, "settings", l10n::qtr("Cài đặt…"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The role is set explicitly because Qt otherwise guesses it from the item's text, which is
    // translated here. On macOS the role decides where the item is placed.
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this, [this] { openSettingsWindow(context_); });
    appMenu->addSeparator();
    QAction *quit = add(appMenu, "quit", l10n::qtr("Thoát"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    // Goes through the guard with the user as the reason instead of ending the application
    // directly.
    connect(quit, &QAction::triggered, this, [this] { guard_.quit(QuitGuard::Reason::user); });

    QMenu *study = bar_->addMenu(l10n::qtr("Học"));
    next_ = add(study, "next", l10n::qtr("Học tiếp"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(next_, &QAction::triggered, this, [this] { context_.app->startNext(); });
    review_ =
        add(study, "review", l10n::qtr("Ôn tập"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    // Returns to the main screen before asking for the review; both optional arguments are left
    // empty, so the menu narrows nothing.
    connect(review_, &QAction::triggered, this, [this] {
        context_.app->setScreen(app::Screen::main());
        context_.app->askReview(std::nullopt, std::nullopt);
    });
    study->addSeparator();
    sync_ = add(study, "sync", l10n::qtr("Đồng bộ ngay"));
    connect(sync_, &QAction::triggered, this, [this] { context_.app->sync(); });

    QMenu *typing = bar_->addMenu(l10n::qtr("Gõ"));
    // Counts down so that level 3 is listed first and level 0 last, while `hints_` is still filled
    // by level. The shortcut follows the level too: n = 2 gives `Key_0 + 2`, that is Ctrl+2. The
    // titles stay empty until `follow` sets them.
    for (int n = 3; n >= 0; --n) {
        const QByteArray name = "hint" + QByteArray::number(n);
        QAction *hint =
            add(typing, name.constData(), QString(), QKeySequence(Qt::CTRL | (Qt::Key_0 + n)));
        connect(hint, &QAction::triggered, this, [this, n] { context_.app->setHint(n); });
        hints_[std::size_t(n)] = hint;
    }
    typing->addSeparator();
    sayShow_ = add(typing, "sayShow", QString(), QKeySequence(Qt::CTRL | Qt::Key_L));
    // Only the preference is flipped here; the item's text is rewritten by `follow` when
    // `saveChanged` arrives.
    connect(sayShow_, &QAction::triggered, this, [this] {
        context_.app->update([](apptypes::SaveData &s) { s.prefs.sayShow = !s.prefs.sayShow; });
    });
    keyboard_ = add(typing, "keyboard", QString(), QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(keyboard_, &QAction::triggered, this, [this] {
        context_.app->update(
            [](apptypes::SaveData &s) { s.prefs.showKeyboard = !s.prefs.showKeyboard; });
    });

    typing->addSeparator();
    QAction *steps = add(typing, "lessonConfig", l10n::qtr("Cấu hình bước học…"));
    connect(steps, &QAction::triggered, this, [this] {
        context_.app->setLessonConfigSkill("vocab");
        context_.app->setShowLessonConfig(true);
    });
    QAction *hintLevels = add(typing, "hintLevels", l10n::qtr("Cài đặt mức gợi ý…"));
    connect(hintLevels, &QAction::triggered, this,
            [this] { context_.app->setShowHintLevels(true); });

    typing->addSeparator();
    // The desktop's own full-screen key may differ; this one is the sheet's.
    QAction *fullScreen = add(typing, "fullScreen", l10n::qtr("Toàn màn hình"),
                              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    // The exclusive-or flips the full-screen bit alone, so a maximized window keeps its maximized
    // bit while full screen and gets that state back afterwards.
    connect(fullScreen, &QAction::triggered, this, [this] {
        if (QWidget *window = bar_->window())
            window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
    });
    QAction *shortcuts = add(typing, "shortcuts", l10n::qtr("Bảng phím tắt"),
                             QKeySequence(Qt::CTRL | Qt::Key_Slash));
    connect(shortcuts, &QAction::triggered, this, [this] { context_.app->setShowShortcuts(true); });

    // One signal for each part of the coordinator that the model reads: the pending round for the
    // study items, the account for sync, the screen for the hints and the save for the toggle
    // texts. A new model field that reads other state needs its own signal here.
    connect(&app, &app::AppCoordinator::pendingChanged, this, &Menus::follow);
    connect(&app, &app::AppCoordinator::accountChanged, this, &Menus::follow);
    connect(&app, &app::AppCoordinator::screenChanged, this, &Menus::follow);
    connect(&app, &app::AppCoordinator::saveChanged, this, &Menus::follow);
    follow();
}

// Searches the bar's children recursively, because the actions belong to the menus and the menus
// to the bar. Gives null when no action has the name, so callers must check.
QAction *Menus::action(const QString &objectName) const {
    for (QAction *a : bar_->findChildren<QAction *>())
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

// The flag is kept apart from the model, so that a later `follow` caused by any signal does not
// enable the update item again under the overlay.
void Menus::setPagesCovered(bool covered) {
    covered_ = covered;
    follow();
}

// Recomputes everything whichever signal came, so the order of signals does not matter. Disabling
// an action also silences its shortcut: outside a typing screen Ctrl+0 to Ctrl+3 do nothing.
void Menus::follow() {
    model_ = MenuModel::of(*context_.app, context_.updater);
    update_->setEnabled(model_.updateEnabled && !covered_);
    for (std::size_t n = 0; n < hints_.size(); ++n) {
        hints_[n]->setText(model_.hints[n]);
        hints_[n]->setEnabled(model_.hintsEnabled);
    }
    next_->setEnabled(model_.studyEnabled);
    review_->setEnabled(model_.studyEnabled);
    sync_->setEnabled(model_.syncEnabled);
    sayShow_->setText(model_.sayShow);
    keyboard_->setText(model_.keyboard);
}

} // namespace shell
