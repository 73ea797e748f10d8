#pragma once
// A label in a theme font and colour token, kept so across theme and scale changes.

#include "HQXThemeKit/ThemeDefinition.h"

#include <QLabel>

namespace hqxthemekit {
class ThemeContext;
class ThemeContextTracker;
} // namespace hqxthemekit

#include <functional>
#include <optional>

namespace features::compete {

class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    using Token = QColor (hqxthemekit::ThemeColorTokens::*)() const;

    ThemedLabel(double size, QFont::Weight weight, Token color,
                std::optional<hqxthemekit::ThemeFontDesign> design = std::nullopt,
                hqxthemekit::ThemeFontRole role = hqxthemekit::ThemeFontRole::body,
                QWidget *parent = nullptr);
    // Sets the text only when it differs.
    void showText(const QString &text);
    void setColor(Token color);
    void setWeight(QFont::Weight weight);

private:
    void restyle(const hqxthemekit::ThemeContext *context);
    double size_;
    QFont::Weight weight_;
    Token color_;
    std::optional<hqxthemekit::ThemeFontDesign> design_;
    hqxthemekit::ThemeFontRole role_;
    hqxthemekit::ThemeContextTracker *tracker_;
};

// A themed label whose text stands centred.
ThemedLabel *centredLabel(double size, QFont::Weight weight, ThemedLabel::Token color,
                          std::optional<hqxthemekit::ThemeFontDesign> design = std::nullopt,
                          hqxthemekit::ThemeFontRole role = hqxthemekit::ThemeFontRole::body);

} // namespace features::compete
