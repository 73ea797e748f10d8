#pragma once
// The review sheet: the learner sets up a review round before it starts (the skill, the memory
// group, the hint difficulty, the round size and whether missed phrases come back). The start
// button stores the choices as the coordinator's active review and opens the skill's review.

#include <memory>

#include "App/Coordinator/Navigation.h"
#include "Features/Study/Sheets/ReviewSheetModel.h"
#include "Features/Study/Sheets/SheetFrame.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace app {
class AppCoordinator;
}
namespace designsystem {
class ThemedLabel;
}

namespace studysheets {

class FocusCardButton;

class ReviewSheet : public SheetFrame {
    Q_OBJECT

public:
    ReviewSheet(std::shared_ptr<app::AppCoordinator> app, app::ReviewRequest request,
                hqxthemekit::ThemeEngine *engine, QWidget *parent);

    const app::ReviewRequest &request() const { return request_; }
    const ReviewChoice &choice() const { return choice_; }
    const ReviewSheetViewModel &model() const { return model_; }

    const std::vector<FocusCardButton *> &cards() const { return cards_; }
    QComboBox *skillPicker() const { return skill_; }
    QComboBox *hintPicker() const { return hint_; }
    QComboBox *limitPicker() const { return limit_; }
    QCheckBox *retryToggle() const { return retry_; }
    designsystem::ThemedLabel *notice() const { return notice_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *startButton() const { return start_; }

    void cancel();
    void start();

private:
    void refresh();

    std::shared_ptr<app::AppCoordinator> app_;
    app::ReviewRequest request_;
    ReviewChoice choice_;
    ReviewSheetViewModel model_;
    bool shown_ = false;

    std::vector<FocusCardButton *> cards_;
    designsystem::ThemedLabel *detail_;
    QComboBox *skill_;
    QComboBox *hint_;
    designsystem::ThemedLabel *hintLine_;
    QComboBox *limit_;
    QCheckBox *retry_;
    designsystem::ThemedLabel *notice_;
    QPushButton *cancel_;
    QPushButton *start_;
};

} // namespace studysheets
