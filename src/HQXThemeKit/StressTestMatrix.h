#pragma once

#include "HQXThemeKit/ThemeStudioGeometry.h"

#include <QList>
#include <QWidget>

namespace hqxthemekit {

class PaintedChip;
class StudioText;
class ThemeStudioView;

// One measured colour pair as a pill: label, ratio and verdict in the candidate's colours.
class ContrastPill : public QWidget {
    Q_OBJECT

public:
    ContrastPill(const QString &label, double ratio, QWidget *parent = nullptr);
    ContrastPillStyle pillStyle() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    double m_ratio;
};

// One theme form checked against the three traps (a long title, small text with diacritics, the
// contrast of seven colour pairs), drawn wholly in that form, with a button that applies it.
class WcagCard : public QWidget {
    Q_OBJECT

public:
    WcagCard(ThemeStudioView &studio, const AppThemeDefinition &candidate, const QString &modeTag,
             QWidget *parent = nullptr);
    void refresh();
    const AppThemeDefinition &candidate() const { return m_candidate; }
    QString modeTag() const { return m_modeTag; }
    PaintedChip *applyButton() const { return m_apply; }
    const QList<ContrastPill *> &pills() const { return m_pills; }
    StudioText *longTitle() const { return m_longTitle; }
    StudioText *diacritics() const { return m_diacritics; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeStudioView &m_studio;
    AppThemeDefinition m_candidate;
    QString m_modeTag;
    PaintedChip *m_apply;
    StudioText *m_longTitle;
    StudioText *m_diacritics;
    QList<ContrastPill *> m_pills;
};

// The studio's test page: a header card, then a card for every form of every catalog theme.
class StressTestMatrix : public QWidget {
    Q_OBJECT

public:
    explicit StressTestMatrix(ThemeStudioView &studio, QWidget *parent = nullptr);
    // Rebuilds the cards when the catalog changed, else updates their buttons.
    void refresh();
    const QList<WcagCard *> &cards() const { return m_cards; }

private:
    ThemeStudioView &m_studio;
    QList<AppThemeDefinition> m_built;
    QList<WcagCard *> m_cards;
};

} // namespace hqxthemekit
