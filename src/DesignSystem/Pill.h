#pragma once
// The small pill-shaped button of the screens: a label (and an optional icon of the icon table)
// on the surface colour, outlined; a destructive one shows its label in the danger colour.

#include <QAbstractButton>
#include <QColor>

#include "HQXThemeKit/ThemeDefinition.h"

namespace hqxthemekit {
class ThemeContextTracker;
}

namespace designsystem {

struct PillLook {
    double radius = 0; // 999 (a capsule) when the theme asks for round pills
    QColor fill;
    QColor stroke;
    double strokeWidth = 0; // not scaled
    QColor text;
    double opacity = 1;
    double padH = 0;
    double padV = 0;
};
PillLook pillLook(const hqxthemekit::AppThemeDefinition &theme, double k, bool pressed,
                  bool enabled, bool destructive);

class Pill : public QAbstractButton {
    Q_OBJECT

public:
    explicit Pill(const QString &title, QWidget *parent = nullptr);

    // An icon name of SystemIcons shown before the title; empty for none.
    void setIconName(const QString &name);
    QString iconName() const { return iconName_; }
    void setDestructive(bool destructive);
    bool isDestructive() const { return destructive_; }
    // Label size and weight before k (12 semibold unless set).
    void setLabelFont(double size, QFont::Weight weight);
    PillLook look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    double iconSide() const;

    QString iconName_;
    bool destructive_ = false;
    double fontSize_ = 12;
    QFont::Weight weight_ = QFont::DemiBold;
    hqxthemekit::ThemeContextTracker *tracker_;
};

} // namespace designsystem
