/*
 * Runs one lesson on screen, from opening its session to leaving it. activate() leads to appear(),
 * which opens the host once and has build() make either the running body or the failure body;
 * deactivate() closes the guard and undoes the full screen. The host and its store outlive the
 * body, so a change of preferences can rebuild the widgets without losing the session. The bars,
 * the pad and its panels share that store and one LessonContent. Exit requests from the top bar
 * and the pad meet in requestExit().
 */
#include "Features/Study/TypingView.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "App/StudyHost/StudyHost.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/Divider.h"
#include "DesignSystem/KeyboardRegion.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Study/StudyBars.h"
#include "Features/Study/StudyPanels.h"
#include "Features/Study/StudyScreenModel.h"
#include "Features/Views/Placeholder.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"
#include "Study/Views/Pad/StudyLabels.h"
#include "Study/Views/Pad/StudyPadView.h"

namespace studyscreen {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeContextTracker;
using studyviews::TokenLabel;

namespace {

using designsystem::qs;

} // namespace

// ---- WidgetFullScreen

QWidget *WidgetFullScreen::window() const {
    // A widget not yet placed in a window is its own window(). That case counts as having none, so
    // the view is never itself switched to full screen. The window is looked up on each call,
    // since the view may be placed after construction.
    if (!m_widget)
        return nullptr;
    QWidget *top = m_widget->window();
    return top == m_widget ? nullptr : top;
}

bool WidgetFullScreen::exists() const {
    return window() != nullptr;
}

bool WidgetFullScreen::isFullScreen() const {
    const QWidget *top = window();
    return top && top->isFullScreen();
}

void WidgetFullScreen::toggleFullScreen() {
    // The XOR flips only the full-screen bit, so a maximised window is still maximised when it
    // comes back.
    if (QWidget *top = window())
        top->setWindowState(top->windowState() ^ Qt::WindowFullScreen);
}

// ---- TypingView

TypingView::TypingView(std::shared_ptr<app::AppCoordinator> app, std::string unitID,
                       apptypes::Skill skill, QWidget *parent)
    : QWidget(parent), m_app(std::move(app)), m_unitID(std::move(unitID)), m_skill(skill),
      m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("TypingView"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The coordinator opens the round and keeps it weakly; this view owns it.
    m_opener = [weak = std::weak_ptr<app::AppCoordinator>(m_app)](const std::string &unit,
                                                                  apptypes::Skill s) {
        // The weak capture keeps the opener from holding the coordinator alive. If the coordinator
        // is gone the result is null, which appear() treats as a failed opening.
        const auto app = weak.lock();
        return app ? app->openStudy(unit, s) : nullptr;
    };
    m_window = std::make_shared<WidgetFullScreen>(this);
    // Tab is the pad's: F6 takes the keyboard to the top bar's buttons and the pad's own.
    new designsystem::KeyboardRegion(this, [this]() -> QWidget * { return m_pad; });
    connect(m_app.get(), &app::AppCoordinator::saveChanged, this, &TypingView::followPrefs);
    // After "Thử lại" a download may end on the very screen already shown: open again then.
    connect(m_app.get(), &app::AppCoordinator::loadingUnitChanged, this, [this] {
        if (m_retrying && !m_app->loadingUnit())
            retry();
    });
}

// A view destroyed while still active must close the guard and give back the full screen it took.
TypingView::~TypingView() {
    if (m_active)
        deactivate();
}

void TypingView::activate() {
    m_active = true;
    appear();
}

void TypingView::appear() {
    // An open session is kept when the view is activated again. Without a host, each call tries to
    // open one and rebuilds the body, which is how retry() gets from the empty body to the lesson.
    if (!m_host) {
        m_host = m_opener ? m_opener(m_unitID, m_skill) : nullptr;
        m_failed = !m_host;
        if (m_host)
            m_content = std::make_shared<LessonContent>(m_app, m_host, m_images);
        build();
    }
    if (m_host && m_app->save().prefs.autoFullscreen && m_window && m_window->exists() &&
        !m_window->isFullScreen()) {
        m_window->toggleFullScreen();
        // Set only when this view made the switch, so that deactivate() leaves alone a window that
        // was already full screen.
        m_enteredFullscreen = true;
    }
}

void TypingView::deactivate() {
    m_active = false;
    m_retrying = false;
    // Closing the alert this way does not count as pressing the leave button, so no exit is sent.
    if (m_alert)
        m_alert->close();
    if (m_host)
        m_host->closeGuard();
    // The learner may have left full screen meanwhile; toggling without this check would then
    // switch it on again.
    if (m_enteredFullscreen && m_window && m_window->exists() && m_window->isFullScreen())
        m_window->toggleFullScreen();
    m_enteredFullscreen = false;
}

void TypingView::build() {
    // build() can run from a click on the old body's own retry button, so the body is hidden now
    // and deleted later, when the sender's signal is done.
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = nullptr;
    // With neither a host nor a failure the view stays empty; this is the state while a retry
    // waits for its download.
    if (m_host)
        buildRunning();
    else if (m_failed)
        buildFailure();
}

void TypingView::buildRunning() {
    const apptypes::Prefs &prefs = m_app->save().prefs;
    const Shape shape{padStyle(prefs), prefs.showSpeedAccuracy, prefs.showMasteryTree};
    // Kept for followPrefs(), which compares it with the shape the new preferences give.
    m_shape = shape;
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    study::StudyStore *store = &m_host->store();

    m_topBar = new StudyTopBar(
        m_app, m_host, [this] { showQuickSettings(); }, [this] { requestExit(); }, body);
    m_progress = new StudyProgressBar(store, shape.showSpeed, shape.showTree, body);

    studyviews::StudyPadParts parts;
    const apptypes::Skill skill = m_skill;
    const std::shared_ptr<LessonContent> content = m_content;
    const double fontSize = shape.style.fontSize;
    // The factories copy the skill, the shared content and the font size instead of capturing this
    // view, and take the store and parent from their caller.
    parts.side = [skill, content](study::StudyStore *s, QWidget *parent) -> QWidget * {
        return new StudySide(s, skill, content, parent);
    };
    parts.typedRow = [skill, content, fontSize](study::StudyStore *s,
                                                QWidget *parent) -> QWidget * {
        return new StudyTypedRow(s, skill, content, fontSize, false, parent);
    };
    parts.detail = [skill, content](study::StudyStore *s, QWidget *parent) -> QWidget * {
        return new StudyDetail(s, skill, content, parent);
    };
    // Each build makes a new pad, so the callbacks set up elsewhere read m_pad when they run and
    // do not keep a pointer to an old one.
    m_pad = new studyviews::StudyPadView(store, shape.style, std::move(parts), body);
    m_pad->setExitAction([this] { requestExit(); });

    column->addWidget(m_topBar);
    column->addWidget(new designsystem::Divider(body));
    column->addWidget(m_progress);
    column->addWidget(new designsystem::Divider(body));
    column->addWidget(m_pad, 1);
    m_body = body;
    m_column->addWidget(body, 1);
    body->show();
    // A rebuild in a visible view takes the focused pad away; without this the next keys would not
    // reach the new one.
    if (isVisible())
        m_pad->setFocus(Qt::OtherFocusReason);
}

void TypingView::buildFailure() {
    const FailureContent failure = failureContent(m_unitID, m_app->lastLoadError());
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    auto *placeholder = new appviews::Placeholder(qs(failure.title), qs(failure.message), body);
    m_placeholder = placeholder;

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (failure.retry) {
        m_retry = new designsystem::BigButton(qs(l10n::tr("Thử lại")), true, body);
        connect(m_retry, &QAbstractButton::clicked, this, [this] {
            // The order matters. Clearing m_failed makes build() leave the view empty, and
            // m_retrying must be set before open() so that a loading change it causes can reach
            // retry(). The last call covers the case where no download was needed.
            m_failed = false;
            m_retrying = true;
            const std::string unit = m_unitID;
            const apptypes::Skill skill = m_skill;
            build();
            m_app->open(unit, skill, false);
            retry();
        });
        buttons->addWidget(m_retry);
    }
    m_home = new QPushButton(qs(l10n::tr("Về trang chủ")), body);
    m_home->setFlat(true);
    connect(m_home, &QPushButton::clicked, this, &TypingView::goHome);
    buttons->addWidget(m_home);
    buttons->addStretch(1);
    column->addWidget(placeholder, 1);
    column->addLayout(buttons);
    // The margins follow the interface scale: at 1.5 the spacing is 18 and the bottom margin 60.
    new ThemeContextTracker(body, [buttons](ThemeContext *c) {
        const double k = c->uiScale();
        buttons->setSpacing(qRound(12 * k));
        buttons->setContentsMargins(0, 0, 0, qRound(40 * k));
    });
    m_body = body;
    m_column->addWidget(body, 1);
    body->show();
}

// The coordinator opens the unit again, normally with a download and a new screen. When it
// shows the very screen this view already is (the pack was there after all, or the download
// ended), the router keeps this view, so it opens the lesson itself rather than stay empty.
void TypingView::retry() {
    // Both the click and the loading signal end here, possibly for the same attempt. Once one of
    // them has opened the lesson, the other stops at this check.
    if (!m_retrying || !m_active || m_host)
        return;
    if (m_app->loadingUnit())
        return; // wait for the download
    // Speaking lessons have their own kind of screen; comparing with the typing one would never
    // match for them.
    const app::Screen mine = m_skill == apptypes::Skill::speaking
                                 ? app::Screen::speaking(m_unitID)
                                 : app::Screen::typing(m_unitID, m_skill);
    if (m_app->screen() != mine)
        return; // another screen: the router replaces this view
    // Cleared first, so later loading changes do not open the unit again. If this opening fails
    // too, appear() builds the failure body anew.
    m_retrying = false;
    appear();
}

void TypingView::followPrefs() {
    if (!m_host || !m_shape)
        return;
    const apptypes::Prefs &prefs = m_app->save().prefs;
    const Shape now{padStyle(prefs), prefs.showSpeedAccuracy, prefs.showMasteryTree};
    // Only what the body is built from counts. Font step 1 to 2 changes 36 to 46 points and
    // rebuilds, while a change of autoFullscreen leaves the pad as it is.
    if (now == *m_shape)
        return;
    build();
}

void TypingView::requestExit() {
    const study::StudyStore *store = m_host ? &m_host->store() : nullptr;
    switch (exitChoice(store != nullptr, store && store->finished(),
                       store ? store->metrics().keys : 0)) {
    case ExitChoice::toMain:
        goHome();
        return;
    case ExitChoice::leave:
        sendExit();
        return;
    case ExitChoice::confirm:
        break;
    }
    // A second exit request while the question is open does nothing.
    if (m_alert)
        return;
    m_confirmExit = true;
    auto *alert = new QMessageBox(this);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(qs(l10n::tr("Thoát bài đang làm dở?")));
    alert->setText(qs(l10n::tr("Thoát bài đang làm dở?")));
    alert->setInformativeText(qs(l10n::tr("Tiến độ các cụm bạn đã gõ sẽ được tự động lưu lại.")));
    QPushButton *stay = alert->addButton(qs(l10n::tr("Tiếp tục làm")), QMessageBox::RejectRole);
    QPushButton *leave = alert->addButton(qs(l10n::tr("Thoát bài")), QMessageBox::DestructiveRole);
    // Enter and Escape both mean staying, so leaving takes a deliberate choice of the other
    // button.
    alert->setDefaultButton(stay);
    alert->setEscapeButton(stay);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this, alert, leave] {
        m_confirmExit = false;
        const bool quit = alert->clickedButton() == leave;
        if (quit)
            sendExit();
        else if (m_pad)
            m_pad->setFocus(Qt::OtherFocusReason);
    });
    m_alert = alert;
    // open() returns at once; the answer arrives in the finished handler above.
    alert->open();
}

void TypingView::sendExit() {
    // With a session the exit goes to the store as a shortcut command; only goHome() changes the
    // screen directly.
    if (m_host)
        m_host->store().shortcut({qwcore::ShortcutCmd::Type::exit, 0});
}

void TypingView::goHome() {
    // Without this, a download ending later could still make retry() act for a learner who has
    // chosen to go home.
    m_retrying = false;
    m_app->setScreen(app::Screen::main());
}

void TypingView::showQuickSettings() {
    if (m_sheet)
        return;
    m_showQuickSettings = true;
    // The sheet comes from a factory that may be unset or return null; the flag is then taken back
    // and nothing opens.
    QDialog *sheet = m_quickSettings ? m_quickSettings(m_skill, this) : nullptr;
    if (!sheet) {
        m_showQuickSettings = false;
        return;
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] {
        m_showQuickSettings = false;
        // A preference changed in the sheet may have rebuilt the body, so the focus goes to the
        // pad that exists at closing time.
        if (m_pad)
            m_pad->setFocus(Qt::OtherFocusReason);
    });
    m_sheet = sheet;
    sheet->open();
}

QString TypingView::failureTitle() const {
    return m_placeholder ? m_placeholder->title() : QString();
}

QString TypingView::failureMessage() const {
    return m_placeholder ? m_placeholder->text() : QString();
}

} // namespace studyscreen
