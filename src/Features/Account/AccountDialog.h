#pragma once
// The frame the account sheets share: a window-modal dialog in the theme's colours (read from the
// context of its parent window) that refuses to close while a call is under way.

#include <QDialog>

#include "HQXThemeKit/ThemeDefinition.h"

class QLabel;

namespace hqxthemekit {
class ThemeContextTracker;
}

namespace features::account {

class AccountDialog : public QDialog {
    Q_OBJECT

public:
    explicit AccountDialog(QWidget *parent = nullptr);

    bool busy() const { return busy_; }
    // Escape, the title bar and the window manager close the sheet only while not busy.
    void reject() override;

protected:
    void setBusy(bool busy);
    // Called at the end of the sheet's constructor: from then on a theme change refreshes it.
    void built();
    const hqxthemekit::AppThemeDefinition &theme() const;
    // The interface size of the window below, and a length of `points` at it: the sheets' lengths
    // are points times the size, as they were when the sheet was built.
    double scale() const;
    int pt(double points) const;
    // Called when the theme changes and on `setBusy`: the sheet updates what it shows.
    virtual void refresh() = 0;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // A label in a colour of the theme, wrapping when asked.
    static void colour(QLabel *label, const QColor &color);

private:
    hqxthemekit::ThemeContextTracker *tracker_;
    bool busy_ = false;
    bool built_ = false;
};

// A symbol and a wrapping text in one colour (error and info lines).
class IconLine : public QWidget {
    Q_OBJECT

public:
    IconLine(const QString &icon, QWidget *parent = nullptr);
    void show(const std::optional<QString> &text, const QColor &color);
    QString text() const;

private:
    QString icon_;
    QLabel *symbol_;
    QLabel *label_;
};

} // namespace features::account
