#pragma once
// A centred title over an explanation, filling the space offered. The texts are shown as given.

#include <QString>
#include <QWidget>

class QLabel;

namespace hqxthemekit {
class ThemeContext;
}

namespace appviews {

class Placeholder : public QWidget {
    Q_OBJECT

public:
    Placeholder(const QString &title, const QString &text, QWidget *parent = nullptr);

    QString title() const;
    QString text() const;

private:
    void restyle(const hqxthemekit::ThemeContext *c);

    QLabel *title_;
    QLabel *text_;
};

} // namespace appviews
