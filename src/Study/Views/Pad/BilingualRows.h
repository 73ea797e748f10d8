#pragma once
// The rows of a bilingual typing step, one painted line of cells per row.

#include <QPointer>
#include <QWidget>

#include "Study/StudyStore.h"
#include "Study/Views/Pad/TypedLine.h"

namespace studyviews {

class BilingualRows : public QWidget {
    Q_OBJECT
public:
    BilingualRows(study::StudyStore *store, double fontSize, QWidget *parent = nullptr);
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    CellLineView *row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    QSize sizeHint() const override;

private:
    void sync();

    QPointer<study::StudyStore> m_store;
    double m_fontSize;
    std::vector<CellLineView *> m_rows;
};

} // namespace studyviews
