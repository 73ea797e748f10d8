#pragma once
// The hub's credit history: one painted row per grant, its source at the leading edge and its
// credits at the trailing edge. Rows are no widgets of their own, so a history of hundreds costs
// one widget; only the rows in the exposed area are drawn.

#include "HQXFeedbackKit/FeedbackHubModel.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QWidget>

#include <vector>

namespace hqxfeedbackkit {

class CreditHistoryList : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QColor fill; // each row's background
        QColor source;
        QColor credits;
        double radius = 0; // pixels
        QFont sourceFont;
        QFont creditsFont;
        QMargins padding; // inside each row
        int spacing = 0;  // between rows

        bool operator==(const Look &) const = default;
    };

    explicit CreditHistoryList(QWidget *parent = nullptr);

    void setRows(std::vector<FeedbackHubViewModel::GrantRow> rows);
    const std::vector<FeedbackHubViewModel::GrantRow> &rows() const { return rows_; }
    void setLook(const Look &look);
    const Look &look() const { return look_; }

    int rowHeight() const;
    // Where row `index` lies in the list.
    QRect rowRect(int index) const;
    // The rows that meet `area`, as [first, last); empty when none do.
    std::pair<int, int> rowsIn(const QRect &area) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<FeedbackHubViewModel::GrantRow> rows_;
    Look look_;
};

} // namespace hqxfeedbackkit
