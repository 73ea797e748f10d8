#pragma once
// A one-line text field drawn like the room code's boxes: the theme's surface on a rounded
// rectangle of radius 10, outlined in the border colour at 1 px, in the accent at 2 px while it
// has the keyboard (outline widths unscaled), its text in the theme's colours.

#include "HQXThemeKit/ThemeDefinition.h"

#include <QLineEdit>
#include <QPen>

namespace hqxthemekit {
class ThemeContext;
}

namespace features::compete {

class ThemedField : public QLineEdit {
    Q_OBJECT

public:
    explicit ThemedField(const QString &text = {}, QWidget *parent = nullptr);

    static constexpr double kRadius = 10;
    // The outline drawn now.
    QPen outline() const;
    QColor fill() const { return theme_.color.surfaceColor(); }
    // Never narrower than its placeholder, which would be cut.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle(const hqxthemekit::ThemeContext *context);

    hqxthemekit::AppThemeDefinition theme_ = hqxthemekit::AppThemeDefinition::classicFallback();
    double scale_ = 1;
};

} // namespace features::compete
