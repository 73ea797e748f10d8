#pragma once
// Texts of the screens in a theme colour and a scaled theme font, with or without an icon of the
// icon table before them. They follow theme and scale changes by themselves.

#include <QLabel>
#include <QString>
#include <QWidget>

#include <array>

#include "HQXThemeKit/ThemeDefinition.h"

namespace hqxthemekit {
class ThemeContext;
class ThemeContextTracker;
} // namespace hqxthemekit

namespace designsystem {

// The colour tokens the screens name.
enum class Token { text, textSecondary, accent, positive, warning, danger, onAccent };
QColor tokenColorOf(const hqxthemekit::AppThemeDefinition &theme, Token token);

struct TextStyle {
    double size = 13; // points before the UI scale
    QFont::Weight weight = QFont::Normal;
    hqxthemekit::ThemeFontRole role = hqxthemekit::ThemeFontRole::body;
    Token color = Token::text;
};

// A style in the body face.
inline TextStyle body(double size, QFont::Weight weight = QFont::Normal,
                      Token color = Token::text) {
    return {size, weight, hqxthemekit::ThemeFontRole::body, color};
}

class ThemedLabel : public QLabel {
    Q_OBJECT

public:
    ThemedLabel(const QString &text, TextStyle style, QWidget *parent = nullptr);
    void setStyle(TextStyle style);
    TextStyle textStyle() const { return style_; }

    // Remembers the heights of the last few widths for the same text, font and margins: a layout
    // asks for them again and again, and each answer lays the wrapped text out anew.
    int heightForWidth(int width) const override;

private:
    void restyle(hqxthemekit::ThemeContext *context);

    // What a height for a width depends on.
    struct TextShape {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0, indent = 0, frame = 0;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::PlainText;
        bool wrap = false;
        bool operator==(const TextShape &) const = default;
    };
    TextShape shape() const;

    TextStyle style_;
    hqxthemekit::ThemeContextTracker *tracker_;
    mutable TextShape heightsOf_;
    mutable std::array<std::pair<int, int>, 4> heights_; // width, height; width -1: none
    mutable std::size_t nextHeight_ = 0;
};

// An icon (as tall as the text's line) and a text, in one colour.
class IconLabel : public QWidget {
    Q_OBJECT

public:
    IconLabel(const QString &icon, const QString &text, TextStyle style, QWidget *parent = nullptr);
    ThemedLabel *label() const { return text_; }
    QString iconName() const { return icon_; }

private:
    void restyle(hqxthemekit::ThemeContext *context);

    QString icon_;
    QLabel *image_;
    ThemedLabel *text_;
    TextStyle style_;
};

} // namespace designsystem
