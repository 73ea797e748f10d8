#pragma once
// The result screen's cards: a plain card with a column of content, the figure card, and the
// mastery changes card whose rows select an item and whose quick-fix buttons set its level.

#include <QAbstractButton>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "DesignSystem/ThemedText.h"
#include "Features/Study/Results/ResultViewModel.h"
#include "HQXThemeKit/ThemedSurfaces.h"

namespace studyresults {

designsystem::Token tokenOf(Tone tone);
QColor colorOf(const hqxthemekit::AppThemeDefinition &theme, Tone tone);

// A card without decoration: padding 16 and a column spaced 10, both times the UI scale `k`.
class ResultCard : public hqxthemekit::ThemedCard {
    Q_OBJECT

public:
    explicit ResultCard(double k, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return column_; }
    // The look of every card of the screen at scale `k`.
    static hqxthemekit::CardStyle styleFor(const hqxthemekit::AppThemeDefinition &theme, double k);

private:
    QVBoxLayout *column_;
};

// Title, value (positive colour when asked) and an optional one-line sub-text.
QWidget *kpiCard(const KpiCard &model, double k);

// One line of text that ends in "…" where its width runs out.
class ElidingLabel : public designsystem::ThemedLabel {
    Q_OBJECT

public:
    using ThemedLabel::ThemedLabel;
    // The text as drawn at the label's width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One row of the changes card: a flat button whose face is highlighted while selected.
class ChangeRowButton : public QAbstractButton {
    Q_OBJECT

public:
    ChangeRowButton(const ChangeRow &row, bool showReason, double k, QWidget *parent = nullptr);
    const std::string &ref() const { return ref_; }
    bool isSelectedRow() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::string ref_;
    bool selected_;
    double k_;
};

class MasteryChangesCard : public ResultCard {
    Q_OBJECT

public:
    MasteryChangesCard(const ChangesCard &model, double k, QWidget *parent = nullptr);

signals:
    void rowSelected(const std::string &ref);
    void levelRequested(int level);

protected:
    void themeChanged() override;

private:
    void styleQuickFix();

    std::vector<QPushButton *> quickFix_;
};

} // namespace studyresults
