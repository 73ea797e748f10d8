#pragma once
// The full-window screen after a finished round: headline, figure cards, mastery changes beside
// the summary column, the outcome lines, the next actions (Return on the primary one) and, for a
// guest, the sign-up invitation. Everything shown is read from the coordinator on each refresh;
// the only state of its own is the selected row. Alt+1..5 sets the selected item's level; Escape
// goes back to the main window, and Ctrl+1..4 open the sidebar's panes as they do there.
// About 1.2 s after it is shown it consults the review prompt policy once per result and raises
// `reviewPromptRequested` when the policy says yes (the desktop has no rating prompt; the signal
// is the hook).

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DesignSystem/CoalescedRefresh.h"
#include "Features/Study/Results/ResultViewModel.h"
#include "Features/Views/Page.h"

class QSettings;
class QShortcut;
class QTimer;

namespace app {
class AppCoordinator;
}
namespace hqxthemekit {
class AdaptiveScrollContainer;
class ThemeEngine;
} // namespace hqxthemekit

namespace studyresults {

class ResultView : public QWidget, public appviews::Page {
    Q_OBJECT

public:
    // `defaults` keeps the review prompt's marks (none: no prompt); `engine` draws the wallpaper.
    ResultView(std::shared_ptr<app::AppCoordinator> app, std::string unitID, Skill skill,
               QSettings *defaults, hqxthemekit::ThemeEngine *engine, QWidget *parent = nullptr);
    ~ResultView() override;

    void activate() override;
    void deactivate() override;

    const ResultViewModel &model() const { return model_; }
    const std::optional<std::string> &selected() const { return selected_; }
    hqxthemekit::AdaptiveScrollContainer *scrollArea() const { return scroll_; }
    // Builds the model now (the coalesced refresh runs on the next turn of the event loop).
    void refresh();
    // Runs one of the action row's actions, as its button does.
    void run(Action action);
    // Selects a row of the mastery changes card, as a click on it does.
    void select(const std::string &ref);
    // The time the rating step passes to the policy; the system clock unless set.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // The delay before the rating step, 1200 ms unless set.
    void setRatingDelay(int ms) { ratingDelayMs_ = ms; }

signals:
    void reviewPromptRequested();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void restartRating();
    void rate();
    void speak(const QString &phrase);
    void share();
    std::optional<std::pair<std::string, int>> quickFixOf(const QKeyEvent *event) const;
    QWidget *figures(double k);
    QWidget *changesAndSummary(double k);
    QWidget *summary(double k);
    QWidget *actionRow(double k);
    QWidget *guestRow(double k);
    // Lines the pinned action row up with the column above it.
    void placeActions();

    std::shared_ptr<app::AppCoordinator> app_;
    std::string unitID_;
    Skill skill_;
    QSettings *defaults_;
    std::optional<std::string> selected_;
    ResultViewModel model_;
    bool built_ = false;
    designsystem::CoalescedRefresh refreshLater_{this, [this] { refresh(); }};
    bool active_ = false;
    hqxthemekit::AdaptiveScrollContainer *scroll_;
    QWidget *content_;
    // The action row, under what scrolls: the button that Return presses stays in view.
    QWidget *actions_;
    QTimer *rating_;
    std::optional<std::string> ratedFor_; // the result id the rating step runs for
    std::function<QDateTime()> clock_;
    int ratingDelayMs_ = 1200;
};

} // namespace studyresults
