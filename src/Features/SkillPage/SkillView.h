#pragma once
// The page of one skill: shows a SkillViewModel and reports what the learner pressed. When only
// the figures of the rows and lesson headers change, they are updated in place; any other
// change rebuilds the content inside the same scrolling container, so the scroll position stays.
// A new interface size restyles the content in place.

#include <QWidget>

#include <vector>

#include <QSizePolicy>

#include "DesignSystem/ScaledLengths.h"
#include "Features/SkillPage/SkillViewModel.h"
#include "HQXThemeKit/ThemeDefinition.h"

class QBoxLayout;
class QHBoxLayout;
class QLayout;
class QShortcut;

namespace hqxthemekit {
class AdaptiveScrollContainer;
class ThemeEngine;
class ThemedProgressBar;
} // namespace hqxthemekit

namespace designsystem {
class ThemedLabel;
}

namespace skillpage {

class UnitRowWidget;

class SkillView : public QWidget {
    Q_OBJECT

public:
    explicit SkillView(hqxthemekit::ThemeEngine *engine, QWidget *parent = nullptr);

    void setModel(const SkillViewModel &model);
    const SkillViewModel &model() const { return model_; }
    hqxthemekit::AdaptiveScrollContainer *scrollArea() const { return scroll_; }
    // The row widgets in page order (the sample row first when shown).
    const std::vector<UnitRowWidget *> &rowWidgets() const { return rows_; }

signals:
    void rowPressed(const std::string &unitID);
    void dueReviewRequested(int limit);
    void learnNewRequested();
    void continueRequested(const std::string &unitID);
    void flexibleReviewRequested();
    void trackChosen(skillpage::CurriculumTrack track);
    void difficultyChosen(int value);
    void hintLevelsRequested();
    void stepEditorRequested();

private:
    struct BlockHeader {
        designsystem::ThemedLabel *count = nullptr;
        hqxthemekit::ThemedProgressBar *bar = nullptr;
    };

    void rebuild();
    // A spacing and a spacer (in points) that follow the size.
    void spacing(QLayout *layout, double points, double k);
    void gap(QBoxLayout *layout, double points, QSizePolicy::Policy horizontal, double k);
    void addHeader(double k);
    void addSkillBlock(double k);
    void addLessons(double k);
    // The step card's line and editor buttons in a row (the line at most two lines), or with the
    // buttons below the line.
    QWidget *stepsArrangement(double k, bool row);
    QWidget *reviewSummary(double k);
    // The review card's buttons; `leading`: kept to the left of the free width.
    QHBoxLayout *reviewButtons(double k, bool leading);
    // The difficulty control: the first of its three arrangements that fits.
    QWidget *difficultyControl(double k);
    UnitRowWidget *addRow(QLayout *layout, const UnitRow &row);
    void startFromKeyboard();

    SkillViewModel model_;
    bool built_ = false;
    hqxthemekit::AppThemeDefinition builtTheme_;
    designsystem::ScaleSetters scaled_;
    hqxthemekit::AdaptiveScrollContainer *scroll_;
    QWidget *content_;
    std::vector<UnitRowWidget *> rows_;
    std::vector<BlockHeader> headers_;
};

// Whether two models differ only in the figures of rows and lesson headers.
bool sameShape(const SkillViewModel &a, const SkillViewModel &b);

} // namespace skillpage
