#pragma once
// Small themed pieces of the study pad: a text in a colour token, the warning capsule, the
// painted symbols and the primary button.

#include <functional>
#include <optional>

#include <QLabel>
#include <QPushButton>

#include "HQXThemeKit/ThemedSurfaces.h"

namespace studyviews {

using TokenFn = std::function<QColor(const hqxthemekit::ThemeColorTokens &)>;

QColor tokenText(const hqxthemekit::ThemeColorTokens &c);
QColor tokenTextSecondary(const hqxthemekit::ThemeColorTokens &c);
QColor tokenAccent(const hqxthemekit::ThemeColorTokens &c);

// A label drawn in the theme's scaled font and one of its colour tokens.
class TokenLabel : public QLabel {
    Q_OBJECT
public:
    TokenLabel(double size, QFont::Weight weight, TokenFn color, QWidget *parent = nullptr,
               std::optional<hqxthemekit::ThemeFontDesign> design = std::nullopt);
    QColor color() const { return m_color; }
    void setFontSize(double size);

private:
    void restyle(hqxthemekit::ThemeContext *context);
    hqxthemekit::ThemeContextTracker *m_tracker;
    double m_size;
    QFont::Weight m_weight;
    TokenFn m_token;
    std::optional<hqxthemekit::ThemeFontDesign> m_design;
    QColor m_color;
};

// A text on a capsule tinted with the theme's warning colour.
class WarningCapsule : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    explicit WarningCapsule(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override { updateGeometry(); }

private:
    QFont font() const;
    QString m_text;
};

// The few system symbols the pad names, painted in a colour token.
class SymbolIcon : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    enum class Symbol { ear, checkmarkCircleFill, xmarkCircleFill };
    SymbolIcon(Symbol symbol, double size, TokenFn color, QWidget *parent = nullptr);
    void setSymbol(Symbol symbol, TokenFn color);
    Symbol symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override { updateGeometry(); }

private:
    Symbol m_symbol;
    double m_size;
    TokenFn m_color;
};

// The prominent button of a card, filled with the accent.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString &title, QWidget *parent = nullptr);

private:
    void restyle(hqxthemekit::ThemeContext *context);
};

} // namespace studyviews
