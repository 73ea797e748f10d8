#pragma once
// The program's theme studio: the theme kit's studio with the program's preview card (a small
// study screen) and its note on fonts. Embedded in the settings window's theme tab, standalone
// in the main window's theme pane.

#include <QWidget>

namespace hqxthemekit {
class SystemColorScheme;
class ThemeEngine;
class ThemeStudioView;
} // namespace hqxthemekit

namespace designsystem {

class QuenwickThemeStudio : public QWidget {
    Q_OBJECT

public:
    QuenwickThemeStudio(hqxthemekit::ThemeEngine &engine,
                        hqxthemekit::SystemColorScheme *colorScheme, bool embedded,
                        QWidget *parent = nullptr);
    hqxthemekit::ThemeStudioView *studio() const { return studio_; }

private:
    hqxthemekit::ThemeStudioView *studio_;
};

} // namespace designsystem
