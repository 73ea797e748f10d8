#pragma once
// The program's logo ("BrandLogo", an SVG among the resources) and the sidebar's header that
// shows it beside the program's name. Showing the mark also makes the logo the window icon of the
// application.

#include <QIcon>
#include <QWidget>

class QLabel;

namespace shell {

// The logo as an icon; null when the resource is missing.
QIcon brandIcon();

class BrandLogoMark : public QWidget {
    Q_OBJECT

public:
    // `size`: the edge of the square mark in points, before the UI scale.
    explicit BrandLogoMark(double size, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    double size_;
};

class SidebarBrandHeader : public QWidget {
    Q_OBJECT

public:
    explicit SidebarBrandHeader(QWidget *parent = nullptr);

private:
    void restyle();

    QLabel *name_;
    QLabel *subtitle_;
};

} // namespace shell
