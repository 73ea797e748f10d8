#pragma once
// The frame every lesson sheet is built in: a window-modal dialog over the themed background, at
// the interface size of the window below it. Its own theme context follows that window's theme
// and scale, and its palette tints the standard controls with that theme. Its width is given in
// points, times the scale, and stays within the window below; the height follows the content,
// and a content taller than that window scrolls.

#include <QDialog>
#include <QPointer>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace hqxthemekit {
class ThemeContext;
class ThemeEngine;
class ThemedBackgroundLayer;
struct AppThemeDefinition;
} // namespace hqxthemekit

namespace studysheets {

class SheetFrame : public QDialog {
    Q_OBJECT

public:
    // `width` and `padding` in points; the height follows the content. `engine` gives the
    // wallpaper (none: the theme's background alone).
    SheetFrame(int width, int padding, hqxthemekit::ThemeEngine *engine, QWidget *parent);

    // The column the sheet fills, 14 points between its elements.
    QVBoxLayout *column() const { return column_; }
    // The row under the column that never scrolls away: the sheet's buttons, which Return and
    // Esc answer, stay in view.
    QHBoxLayout *footer();
    const hqxthemekit::AppThemeDefinition &theme() const;
    // The interface size, and a length of `points` at it, in pixels.
    double scale() const;
    int pt(double points) const;
    // Sets the height the content needs at the width, within the window below.
    void fitHeight();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void followTheme();
    // The size of the window the sheet is opened over (none: no bound).
    QSize room() const;

    int width_;
    int padding_;
    hqxthemekit::ThemeContext *context_;
    QPointer<hqxthemekit::ThemeContext> below_;
    hqxthemekit::ThemedBackgroundLayer *background_;
    QScrollArea *scroll_;
    QVBoxLayout *column_;
    QHBoxLayout *footer_;
    bool usesFooter_ = false;
};

} // namespace studysheets
