#pragma once
// A "first layout that fits": holds alternative arrangements of the same content and shows the
// first whose minimum width fits its own width, the last one when none does; the others are
// hidden, so that they take no focus and a screen reader does not read them. Its height follows
// the alternative its width chooses.

#include <QWidget>

#include <vector>

namespace designsystem {

// The index of the first of `minimumWidths` within `width`; the last index when none is, and -1
// when there are none.
int firstFitting(const std::vector<int> &minimumWidths, int width);

class FirstFit : public QWidget {
    Q_OBJECT

public:
    explicit FirstFit(QWidget *parent = nullptr);

    // Takes `alternative` as the next choice, after those added before it.
    void addAlternative(QWidget *alternative);
    const std::vector<QWidget *> &alternatives() const { return alternatives_; }
    // The alternative shown at the present width (-1 with none).
    int currentIndex() const { return current_; }
    QWidget *current() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int choose(int width) const;
    void place();

    std::vector<QWidget *> alternatives_;
    int current_ = -1;
};

} // namespace designsystem
