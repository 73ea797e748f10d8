#pragma once
// The lesson step editor: the step table of one kind of lesson, one row per mastery level (the
// hint level while typing, reading the word aloud, typing the meaning, the quiz, how many times
// the phrase is typed). Edits stay in the sheet until "Lưu" stores the kind's table and closes;
// "Về mặc định của dạng bài" removes the kind's stored table at once.

#include <memory>
#include <string>
#include <vector>

#include "Features/Study/Sheets/LessonConfigModel.h"
#include "Features/Study/Sheets/SheetFrame.h"
#include "Learner/MasteryV2/HintLevels.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;

namespace app {
class AppCoordinator;
}
namespace hqxthemekit {
class Segmented;
class ThemedCard;
} // namespace hqxthemekit

namespace studysheets {

class LessonConfigSheet : public SheetFrame {
    Q_OBJECT

public:
    // Opens on the coordinator's `lessonConfigSkill`.
    LessonConfigSheet(std::shared_ptr<app::AppCoordinator> app, hqxthemekit::ThemeEngine *engine,
                      QWidget *parent);

    const std::string &kind() const { return kind_; }
    // The working copy of the table being edited.
    const std::vector<masteryv2::LessonStepRow> &rows() const { return rows_; }
    const LessonConfigViewModel &model() const { return model_; }

    struct RowWidgets {
        QComboBox *hint = nullptr;
        QCheckBox *readWord = nullptr;
        QCheckBox *typeMeaning = nullptr;
        QCheckBox *quiz = nullptr;
        QComboBox *reps = nullptr;
    };
    const std::vector<RowWidgets> &rowWidgets() const { return rowWidgets_; }
    hqxthemekit::Segmented *kindPicker() const { return kinds_; }
    QPushButton *resetButton() const { return reset_; }
    QPushButton *saveButton() const { return save_; }

    // Shows the stored (or default) table of another kind; unsaved edits are dropped.
    void selectKind(const std::string &kind);
    void resetKind();
    void saveAndClose();

private:
    void edit(size_t row, const std::function<void(masteryv2::LessonStepRow &)> &change);
    void showRows();
    void rebuildTable();

    std::shared_ptr<app::AppCoordinator> app_;
    std::string kind_;
    std::vector<masteryv2::LessonStepRow> rows_;
    LessonConfigViewModel model_;

    hqxthemekit::Segmented *kinds_;
    hqxthemekit::ThemedCard *table_;
    QGridLayout *grid_;
    std::vector<RowWidgets> rowWidgets_;
    QPushButton *reset_;
    QPushButton *save_;
};

} // namespace studysheets
