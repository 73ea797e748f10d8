/*
 * Builds the menu bar once and then keeps it in step with the coordinator. Each action's handler
 * calls into the coordinator, the quit guard or the study actions and changes no menu itself. A
 * change comes back through the coordinator's signals, which run follow() to rebuild the model and
 * copy it onto the stored actions. The enabled states and the two switching titles therefore have
 * one source, MenuModel::of.
 */
#include "Shell/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "Coordinator/AppCoordinator.h"
#include "Localization/Localization.h"
#include "Shell/QuitGuard.h"
#include "Shell/StudyActions.h"

namespace shell {

namespace {

QString text(std::string_view key, std::initializer_list<l10n::Arg> args = {}) {
    return QString::fromStdString(args.size() ? l10n::tr(key, args) : l10n::tr(key));
}

// The object name is the key that Menus::action searches by, so it must differ between actions and
// stay the same when titles are translated.
QAction *add(QMenu *menu, const char *name, const QString &title, const QKeySequence &keys = {}) {
    QAction *a = menu->addAction(title);
    a->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty())
        a->setShortcut(keys);
    return a;
}

} // namespace

MenuModel MenuModel::of(const app::AppCoordinator &app) {
    MenuModel m;
    m.studyEnabled = !app.pending().has_value();
    m.syncEnabled = app.account().has_value();
    const apptypes::Prefs &p = app.save().prefs;
    // Both titles name what a click will do, not the present state: with showKeyboard on, the
    // title offers to hide the keyboard.
    m.sayShow = p.sayShow ? text("Chuyển sang Nhìn rồi gõ") : text("Chuyển sang Nghe rồi gõ");
    m.keyboard = p.showKeyboard ? text("Ẩn bàn phím ảo") : text("Hiện bàn phím ảo");
    return m;
}

Menus::Menus(ShellContext &context, QuitGuard &guard, QMenuBar *bar, QObject *parent)
    : QObject(parent), context_(context), guard_(guard), bar_(bar) {
    app::AppCoordinator &app = *context_.app;

    QMenu *appMenu = bar_->addMenu(text("Quenwick Grove"));
    QAction *update = add(appMenu, "checkForUpdates", text("Kiểm tra cập nhật…"));
    connect(update, &QAction::triggered, this, [this] {
        context_.app->setScreen(app::Screen::main());
        context_.app->setSection(app::Pane{app::Pane::Kind::settings});
    });
    appMenu->addSeparator();
    QAction *quit = add(appMenu, "quit", text("Thoát"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // With the role set, Qt on macOS need not go by the title's wording to place this action in
    // the application menu.
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] { guard_.quit(QuitGuard::Reason::user); });

    QMenu *study = bar_->addMenu(text("Học"));
    next_ = add(study, "next", text("Học tiếp"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(next_, &QAction::triggered, this, [this] { context_.app->startNext(); });
    review_ = add(study, "review", text("Ôn tập"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    // The action is enabled even when nothing is due; askReview then does nothing.
    connect(review_, &QAction::triggered, this, [this] { askReview(*context_.app); });
    study->addSeparator();
    sync_ = add(study, "sync", text("Đồng bộ ngay"));
    connect(sync_, &QAction::triggered, this, [this] { context_.app->sync(); });

    QMenu *typing = bar_->addMenu(text("Gõ"));
    // Created without a title, as is the keyboard action below; follow() supplies both.
    sayShow_ = add(typing, "sayShow", QString(), QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(sayShow_, &QAction::triggered, this, [this] {
        context_.app->update([](apptypes::SaveData &s) { s.prefs.sayShow = !s.prefs.sayShow; });
    });
    keyboard_ = add(typing, "keyboard", QString(), QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(keyboard_, &QAction::triggered, this, [this] {
        context_.app->update(
            [](apptypes::SaveData &s) { s.prefs.showKeyboard = !s.prefs.showKeyboard; });
    });

    typing->addSeparator();
    QAction *shortcuts =
        add(typing, "shortcuts", text("Bảng phím tắt"), QKeySequence(Qt::CTRL | Qt::Key_Slash));
    connect(shortcuts, &QAction::triggered, this, [this] { context_.app->setShowShortcuts(true); });

    connect(&app, &app::AppCoordinator::pendingChanged, this, &Menus::follow);
    connect(&app, &app::AppCoordinator::accountChanged, this, &Menus::follow);
    connect(&app, &app::AppCoordinator::screenChanged, this, &Menus::follow);
    connect(&app, &app::AppCoordinator::saveChanged, this, &Menus::follow);
    // Gives the first titles and enabled states. It must come after all the actions above exist,
    // because follow() uses their pointers unchecked.
    follow();
}

// Searches the whole tree below the bar, submenus included, and returns the first match; callers
// must expect null for an unknown name.
QAction *Menus::action(const QString &objectName) const {
    for (QAction *a : bar_->findChildren<QAction *>())
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

void Menus::follow() {
    model_ = MenuModel::of(*context_.app);
    next_->setEnabled(model_.studyEnabled);
    review_->setEnabled(model_.studyEnabled);
    sync_->setEnabled(model_.syncEnabled);
    sayShow_->setText(model_.sayShow);
    keyboard_->setText(model_.keyboard);
}

} // namespace shell
