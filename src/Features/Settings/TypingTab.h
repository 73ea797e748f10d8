#pragma once
// The "Gõ" tab: the mastery scale with its two tables, how hard a lesson is, bilingual typing and
// the extra steps after typing.

#include "Features/Settings/Form.h"
#include "Features/Settings/SettingsContext.h"

class QComboBox;
class QPushButton;

namespace designsystem {
class ThemedLabel;
}

namespace settings {

class TypingTab : public Form {
    Q_OBJECT

public:
    explicit TypingTab(const SettingsContext &context, QWidget *parent = nullptr);

    QWidget *fixedHintRow() const { return fixedHintRow_; }
    QComboBox *fixedHint() const { return fixedHint_; }
    QWidget *quizToggle() const { return quiz_; }
    designsystem::ThemedLabel *baseline() const { return baseline_; }
    QPushButton *resetBaselineButton() const { return resetBaseline_; }
    QPushButton *stepTableButton() const { return stepTable_; }
    QPushButton *hintLevelsButton() const { return hintLevels_; }

private:
    void refresh();

    SettingsContext context_;
    QWidget *fixedHintRow_;
    QComboBox *fixedHint_;
    QWidget *quiz_ = nullptr;
    designsystem::ThemedLabel *baseline_;
    QPushButton *resetBaseline_;
    QPushButton *stepTable_;
    QPushButton *hintLevels_;
};

} // namespace settings
