#pragma once
// The frame every lesson sheet is built in: a window-modal dialog of fixed width over the themed
// background, laid out in plain points. Its own theme context follows the theme of the window
// below it at scale 1, and its palette tints the standard controls with that theme.

#include <QDialog>
#include <QPointer>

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
    const hqxthemekit::AppThemeDefinition &theme() const;
    // Sets the height the content needs at the fixed width.
    void fitHeight();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void followTheme();

    hqxthemekit::ThemeContext *context_;
    QPointer<hqxthemekit::ThemeContext> below_;
    hqxthemekit::ThemedBackgroundLayer *background_;
    QVBoxLayout *column_;
};

} // namespace studysheets
