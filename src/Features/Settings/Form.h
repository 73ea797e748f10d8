#pragma once
// The grouped form of a settings tab: a transparent scrolling column of sections, each a themed
// card of rows (a label with its control, a toggle, a caption). The window's themed background
// shows through around the cards.

#include <QScrollArea>
#include <QString>

class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;

namespace designsystem {
class ThemedLabel;
}

namespace settings {

class Form : public QScrollArea {
    Q_OBJECT

public:
    explicit Form(QWidget *parent = nullptr);

    // Starts a section; an empty header starts one without a title.
    void section(const QString &header = {});
    // A row of `label` on the left and `control` on the right; returns the row.
    QWidget *row(const QString &label, QWidget *control);
    // A row of a label and a value text; returns the value's label.
    designsystem::ThemedLabel *value(const QString &label, const QString &value);
    QCheckBox *toggle(const QString &text);
    // A small wrapped text in the secondary colour.
    designsystem::ThemedLabel *caption(const QString &text);
    // Any widget as a full-width row of the current section.
    void add(QWidget *widget);
    // A row of widgets packed to the left.
    QWidget *buttons(std::initializer_list<QWidget *> widgets);
    // A caption under every section, outside the cards.
    designsystem::ThemedLabel *footer(const QString &text);

private:
    QVBoxLayout *sectionLayout();

    QWidget *column_;
    QVBoxLayout *columnLayout_;
    QVBoxLayout *current_ = nullptr;
};

} // namespace settings
