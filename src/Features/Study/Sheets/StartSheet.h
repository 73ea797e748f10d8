#pragma once
// The start sheet: between choosing a unit and studying it. Shows the unit's title, its skill's
// description and progress; the learner picks the difficulty, look or listen then type, and the
// voice (kept by the sheet until a round starts), switches two study preferences (stored at
// once), and starts the whole unit or the next batch of new items, or cancels.

#include <memory>

#include <QPointer>

#include "App/Coordinator/Navigation.h"
#include "Features/Study/Sheets/SheetFrame.h"
#include "Features/Study/Sheets/StartSheetModel.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QPushButton;

namespace app {
class AppCoordinator;
}
namespace designsystem {
class IconLabel;
class ThemedLabel;
} // namespace designsystem
namespace hqxthemekit {
class Segmented;
}

namespace studysheets {

class FormCard;

class StartSheet : public SheetFrame {
    Q_OBJECT

public:
    StartSheet(std::shared_ptr<app::AppCoordinator> app, app::StartRequest request,
               hqxthemekit::ThemeEngine *engine, QWidget *parent);

    const app::StartRequest &request() const { return request_; }
    const StartChoice &choice() const { return choice_; }
    const StartSheetViewModel &model() const { return model_; }

    QComboBox *difficultyPicker() const { return difficulty_; }
    hqxthemekit::Segmented *modePicker() const { return mode_; }
    QComboBox *voicePicker() const { return voice_; }
    QCheckBox *retryToggle() const { return retry_; }
    QCheckBox *meaningToggle() const { return meaning_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *wholeUnitButton() const { return wholeUnit_; }
    QPushButton *defaultButton() const { return default_; }
    QWidget *figuresRow() const { return figures_; }

    // The three actions of the buttons.
    void cancel();
    void startWholeUnit();
    void learnNewBatch();

private:
    void refresh();
    void apply(const StartSheetViewModel &m);

    std::shared_ptr<app::AppCoordinator> app_;
    app::StartRequest request_;
    StartChoice choice_;
    StartSheetViewModel model_;
    bool shown_ = false;

    designsystem::IconLabel *title_;
    designsystem::ThemedLabel *blurb_;
    QWidget *figures_;
    QHBoxLayout *figuresLine_;
    FormCard *form_;
    QWidget *difficultyRow_;
    QComboBox *difficulty_;
    QWidget *explanationRow_;
    designsystem::ThemedLabel *explanation_;
    QWidget *retryRow_;
    QCheckBox *retry_;
    QWidget *meaningRow_;
    QCheckBox *meaning_;
    QWidget *modeRow_;
    hqxthemekit::Segmented *mode_;
    QComboBox *voice_;
    QPushButton *cancel_;
    QPushButton *wholeUnit_;
    QPushButton *default_;
};

} // namespace studysheets
