#pragma once
// The screen of a running lesson. It opens the round when it first comes on screen and owns the
// session host while it is shown; it lays the top bar, the progress bar and the study pad (with
// the side panel, the typed row and the detail card in its slots) one above the other, decides
// how a lesson is left (at once, or after a question once a key was typed), takes the main
// window to full screen for the lesson when the learner asked for it, and says so when a unit
// cannot be opened. The root router makes a new view for every lesson.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "Learner/AppTypes/Skill.h"
#include "Features/Study/LessonContent.h"
#include "Features/Study/StudyBars.h"
#include "Study/Views/Pad/StudyPadView.h"
#include "Features/Views/Page.h"
#include "Features/Views/Placeholder.h"

class QVBoxLayout;

namespace app {
class AppCoordinator;
}
namespace studyhost {
class StudyHost;
}
namespace studyscreen {

// The main window's full-screen state, as the study screen uses it.
class FullScreenWindow {
public:
    virtual ~FullScreenWindow() = default;
    // False when there is no main window: nothing is done then.
    virtual bool exists() const = 0;
    virtual bool isFullScreen() const = 0;
    virtual void toggleFullScreen() = 0;
};

// The top-level window of a widget (none while the widget is a window of its own).
class WidgetFullScreen : public FullScreenWindow {
public:
    explicit WidgetFullScreen(QWidget *widget) : m_widget(widget) {}
    bool exists() const override;
    bool isFullScreen() const override;
    void toggleFullScreen() override;

private:
    QWidget *window() const;
    QPointer<QWidget> m_widget;
};

class TypingView : public QWidget, public appviews::Page {
    Q_OBJECT
public:
    using Opener = std::function<std::shared_ptr<studyhost::StudyHost>(const std::string &unitID,
                                                                       apptypes::Skill skill)>;
    using SheetFactory = std::function<QDialog *(apptypes::Skill skill, QWidget *parent)>;

    TypingView(std::shared_ptr<app::AppCoordinator> app, std::string unitID, apptypes::Skill skill,
               QWidget *parent = nullptr);
    ~TypingView() override;

    // For tests and the composition root; each has a default.
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setFullScreenWindow(std::shared_ptr<FullScreenWindow> window) {
        m_window = std::move(window);
    }
    void setQuickSettingsSheet(SheetFactory factory) { m_quickSettings = std::move(factory); }
    void setImageSource(LessonContent::ImageSource images) { m_images = std::move(images); }

    // The router's calls when the view comes on screen and just before it goes.
    void activate() override;
    void deactivate() override;

    // The exit button and Escape: leave at once, or ask first.
    void requestExit();
    void showQuickSettings();

    const std::string &unitID() const { return m_unitID; }
    apptypes::Skill skill() const { return m_skill; }
    const std::shared_ptr<studyhost::StudyHost> &host() const { return m_host; }
    bool failed() const { return m_failed; }
    bool enteredFullscreen() const { return m_enteredFullscreen; }
    bool quickSettingsShown() const { return m_showQuickSettings; }
    bool confirmingExit() const { return m_confirmExit; }
    QMessageBox *exitAlert() const { return m_alert; }
    studyviews::StudyPadView *pad() const { return m_pad; }
    StudyTopBar *topBar() const { return m_topBar; }
    StudyProgressBar *progressBar() const { return m_progress; }
    const std::shared_ptr<LessonContent> &content() const { return m_content; }
    // The failure content; null unless shown.
    QAbstractButton *retryButton() const { return m_retry; }
    QPushButton *homeButton() const { return m_home; }
    QString failureTitle() const;
    QString failureMessage() const;

private:
    void appear();
    void retry();
    void build();
    void buildRunning();
    void buildFailure();
    void followPrefs();
    void goHome();
    void sendExit();

    std::shared_ptr<app::AppCoordinator> m_app;
    std::string m_unitID;
    apptypes::Skill m_skill;
    Opener m_opener;
    std::shared_ptr<FullScreenWindow> m_window;
    SheetFactory m_quickSettings;
    LessonContent::ImageSource m_images;

    std::shared_ptr<studyhost::StudyHost> m_host;
    std::shared_ptr<LessonContent> m_content;
    bool m_failed = false;
    bool m_enteredFullscreen = false;
    bool m_showQuickSettings = false;
    bool m_confirmExit = false;
    bool m_retrying = false;
    bool m_active = false;

    // What the running content was built from, to rebuild it when a preference changes.
    struct Shape {
        studyviews::StudyPadStyle style;
        bool showSpeed = true;
        bool showTree = true;
        bool operator==(const Shape &) const = default;
    };
    std::optional<Shape> m_shape;

    QVBoxLayout *m_column;
    QPointer<QWidget> m_body;
    QPointer<studyviews::StudyPadView> m_pad;
    QPointer<StudyTopBar> m_topBar;
    QPointer<StudyProgressBar> m_progress;
    QPointer<QMessageBox> m_alert;
    QPointer<QDialog> m_sheet;
    QPointer<QAbstractButton> m_retry;
    QPointer<QPushButton> m_home;
    QPointer<appviews::Placeholder> m_placeholder;
};

} // namespace studyscreen
