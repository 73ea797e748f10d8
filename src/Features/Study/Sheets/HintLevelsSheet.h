#pragma once
// The hint levels editor: what each hint level 0 to 3 shows while a phrase is typed, with a live
// preview of a sample phrase per level. Every switch is stored at once; "Về mặc định" brings back
// the four built-in levels; "Xong" only closes.

#include <memory>
#include <vector>

#include "Features/Study/Sheets/HintLevelsModel.h"
#include "Features/Study/Sheets/SheetFrame.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace app {
class AppCoordinator;
}
namespace hqxthemekit {
class ThemedCard;
}

namespace studysheets {

class HintLevelsSheet : public SheetFrame {
    Q_OBJECT

public:
    HintLevelsSheet(std::shared_ptr<app::AppCoordinator> app, hqxthemekit::ThemeEngine *engine,
                    QWidget *parent);

    const HintLevelsViewModel &model() const { return model_; }
    // The preview and the four switches of each row, in the order shown.
    struct RowWidgets {
        QLabel *title = nullptr;
        QLabel *preview = nullptr;
        std::vector<QCheckBox *> switches; // in kHintSwitches order
    };
    const std::vector<RowWidgets> &rows() const { return rows_; }
    QPushButton *resetButton() const { return reset_; }
    QPushButton *doneButton() const { return done_; }

private:
    void refresh();
    void rebuildTable();

    std::shared_ptr<app::AppCoordinator> app_;
    HintLevelsViewModel model_;
    bool shown_ = false;
    hqxthemekit::ThemedCard *table_;
    QGridLayout *grid_;
    std::vector<RowWidgets> rows_;
    QPushButton *reset_;
    QPushButton *done_;
};

} // namespace studysheets
