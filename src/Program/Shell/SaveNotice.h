#pragma once
// The notices above the main window's pages about the learner's saved progress: why it is not
// being saved now and what to do (shown while the problem lasts, cleared as soon as a write
// succeeds again), and that settings and onboarding began afresh because the saved state did not
// read (until the learner closes it).

#include <QString>
#include <QWidget>

#include <optional>

namespace app {
class AppCoordinator;
struct SaveProblem;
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

    bool operator==(const SaveNoticeModel &) const = default;
    static SaveNoticeModel of(const std::optional<app::SaveProblem> &problem, bool stateReset);
};

class SaveNotice : public QWidget {
    Q_OBJECT

public:
    explicit SaveNotice(app::AppCoordinator &app, QWidget *parent = nullptr);

    const SaveNoticeModel &model() const { return model_; }
    QLabel *problemLabel() const { return problem_; }
    QLabel *resetLabel() const { return reset_; }
    QToolButton *dismissButton() const { return dismiss_; }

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
};

} // namespace shell
