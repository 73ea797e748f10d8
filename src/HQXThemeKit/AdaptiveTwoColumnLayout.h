#pragma once

#include <QLayout>
#include <QList>

namespace hqxthemekit {

// Two columns side by side, each at least 320 × UI scale wide and sharing any extra width, that
// fold into one centred column when their ideal width does not fit. Holds exactly two items;
// the UI scale is read from the theme context of the parent widget.
class AdaptiveTwoColumnLayout : public QLayout {
    Q_OBJECT

public:
    explicit AdaptiveTwoColumnLayout(double spacing = 16, QWidget *parent = nullptr);
    ~AdaptiveTwoColumnLayout() override;

    void setColumns(QWidget *first, QWidget *second);
    bool isSideBySide() const { return m_sideBySide; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    double scale() const;
    QList<QLayoutItem *> m_items;
    double m_spacing;
    bool m_sideBySide = false;
};

} // namespace hqxthemekit
