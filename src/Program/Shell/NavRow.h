#pragma once
// One row of the sidebar: an icon and a title, drawn selected in the theme's tab style ("pill":
// an accent capsule, "square": an accent rounded rectangle, "underline": a pale accent background
// with a bar at the leading edge, anything else: the pale background alone). Tab reaches it; Space
// and Return press it.

#include <QAbstractButton>

#include <string>

#include "HQXThemeKit/ThemeDefinition.h"

namespace shell {

// How a row is drawn, from the theme and the selection; lengths in points before the UI scale.
struct NavRowStyle {
    bool solid = false; // filled with the accent
    QColor textColor;   // title and icon
    enum class Fill { none, capsule, rounded } fill = Fill::none;
    QColor fillColor;
    double radius = 0;       // of the rounded fill
    bool leadingBar = false; // the underline style's bar

    static NavRowStyle of(const hqxthemekit::AppThemeDefinition &theme, bool selected);
};

class NavRow : public QAbstractButton {
    Q_OBJECT

public:
    NavRow(const QString &title, std::string icon, QWidget *parent = nullptr);

    // The title as shown; kept out of the button's text, where "&" would be a mnemonic.
    const QString &title() const { return title_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // Minimum height in points before the UI scale (38 normally, 28 in the compact layout).
    void setRowHeight(double points);
    double rowHeight() const { return rowHeight_; }
    // The row's height with a minimum of `points` before the UI scale.
    int heightFor(double points) const;
    // A row that never shows as selected (the feedback entry).
    void setNeverSelected(bool never) { neverSelected_ = never; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double scale() const;

    QString title_;
    std::string icon_;
    bool selected_ = false;
    bool neverSelected_ = false;
    double rowHeight_ = 38;
};

} // namespace shell
