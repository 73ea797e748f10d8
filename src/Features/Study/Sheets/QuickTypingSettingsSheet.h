#pragma once
// The quick typing settings sheet of a running lesson: the preferences that shape typing for the
// lesson's skill in four cards (typing flow or bilingual typing, hints, display, sound). Every
// control stores its preference at once; closing keeps every change. It leads on to the lesson
// step editor and the hint levels editor.

#include <map>
#include <memory>

#include "Features/Study/Sheets/QuickSettingsModel.h"
#include "Features/Study/Sheets/SheetFrame.h"

class QPushButton;

namespace app {
class AppCoordinator;
}

namespace studysheets {

class QuickTypingSettingsSheet : public SheetFrame {
    Q_OBJECT

public:
    QuickTypingSettingsSheet(std::shared_ptr<app::AppCoordinator> app, apptypes::Skill skill,
                             hqxthemekit::ThemeEngine *engine, QWidget *parent);

    apptypes::Skill skill() const { return skill_; }
    const QuickSettingsViewModel &model() const { return model_; }
    // The control of a setting (a QCheckBox, a hqxthemekit::Segmented or a QComboBox); null when
    // the skill's sheet does not show it.
    QWidget *control(QuickSetting setting) const;
    // The whole row (label and control) of a setting.
    QWidget *row(QuickSetting setting) const;
    QPushButton *stepsButton() const { return steps_; }
    QPushButton *hintLevelsButton() const { return hintLevels_; }
    QPushButton *resetButton() const { return reset_; }
    QPushButton *doneButton() const { return done_; }

    void openStepEditor();
    void openHintLevels();

private:
    QWidget *makeControl(const SettingRow &row);
    void refresh();

    std::shared_ptr<app::AppCoordinator> app_;
    apptypes::Skill skill_;
    QuickSettingsViewModel model_;
    std::map<QuickSetting, QWidget *> controls_;
    std::map<QuickSetting, QWidget *> rows_;
    QPushButton *steps_;
    QPushButton *hintLevels_;
    QPushButton *reset_;
    QPushButton *done_;
};

} // namespace studysheets
