#pragma once
// The large action button of the screens: accent-filled for the main action, quiet for a
// secondary one. It carries no shortcut of its own; a screen attaches one where it needs it.

#include <QAbstractButton>
#include <QColor>
#include <QPointF>

#include "HQXThemeKit/ThemeDefinition.h"

namespace hqxthemekit {
class ThemeContextTracker;
}

namespace designsystem {

// What a BigButton draws, from the theme, the UI scale k and its state.
struct BigButtonLook {
    bool filled = false; // primary and enabled
    double radius = 0;
    QColor fill;
    QColor text;
    double strokeWidth = 0; // not scaled; 0: no outline
    QColor stroke;
    bool shadow = false; // the theme's hard shadow, filled buttons only
    QColor shadowColor;
    QPointF shadowOffset;
    double padH = 0;
    double minHeight = 0;
    double fontSize = 16; // before k
};
BigButtonLook bigButtonLook(const hqxthemekit::AppThemeDefinition &theme, double k, bool primary,
                            bool enabled);

class BigButton : public QAbstractButton {
    Q_OBJECT

public:
    BigButton(const QString &title, bool primary, QWidget *parent = nullptr);

    bool isPrimary() const { return primary_; }
    void setPrimary(bool primary);
    BigButtonLook look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont labelFont() const;

    bool primary_;
    hqxthemekit::ThemeContextTracker *tracker_;
};

} // namespace designsystem
