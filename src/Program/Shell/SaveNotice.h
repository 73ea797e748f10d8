#pragma once
// The notices above the main window's pages about the learner's saved progress: why it is not
// being saved now and what to do (shown while the problem lasts, cleared as soon as a write
// succeeds again), and that settings and onboarding began afresh because the saved state did not
// read (until the learner closes it), and that turns of an earlier run could not be brought back
// (until the learner closes it).

#include <QString>
#include <QWidget>

#include <optional>

namespace app {
class AppCoordinator;
struct SaveProblem;
struct LostTurns;
} // namespace app

namespace hqxthemekit {
class ThemeContext;
}

class QLabel;
class QToolButton;

namespace shell {

struct SaveNoticeModel {
    QString problem; // empty: progress is being saved
    QString reset;   // empty: nothing was reset
    QString lost;    // empty: nothing of an earlier run was lost

    bool operator==(const SaveNoticeModel &) const = default;
    static SaveNoticeModel of(const std::optional<app::SaveProblem> &problem, bool stateReset,
                              const std::optional<app::LostTurns> &lost);
};

class SaveNotice : public QWidget {
    Q_OBJECT

public:
    explicit SaveNotice(app::AppCoordinator &app, QWidget *parent = nullptr);

    const SaveNoticeModel &model() const { return model_; }
    QLabel *problemLabel() const { return problem_; }
    QLabel *resetLabel() const { return reset_; }
    QToolButton *dismissButton() const { return dismiss_; }
    QLabel *lostLabel() const { return lost_; }
    QToolButton *dismissLostButton() const { return dismissLost_; }

private:
    void follow();
    void restyle(const hqxthemekit::ThemeContext *context);

    app::AppCoordinator &app_;
    SaveNoticeModel model_;
    QWidget *problemRow_;
    QLabel *problem_;
    QWidget *resetRow_;
    QLabel *reset_;
    QToolButton *dismiss_;
    QWidget *lostRow_;
    QLabel *lost_;
    QToolButton *dismissLost_;
};

} // namespace shell
