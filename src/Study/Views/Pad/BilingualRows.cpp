/*
 * Shows the store's bilingual rows as a column of line widgets. The constructor fills the column
 * once and then refills it on every change signal from the store, so the widgets always follow the
 * store's row count and order.
 */
#include "Study/Views/Pad/BilingualRows.h"

#include <QVBoxLayout>

#include "HQXThemeKit/ThemeContext.h"

namespace studyviews {

namespace {
constexpr double kMaxWidth = 900;
constexpr double kRowSpacing = 18;
} // namespace

BilingualRows::BilingualRows(study::StudyStore *store, double fontSize, QWidget *parent)
    : QWidget(parent), m_store(store), m_fontSize(fontSize) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    new hqxthemekit::ThemeContextTracker(this, [this, layout](hqxthemekit::ThemeContext *c) {
        layout->setSpacing(qRound(kRowSpacing * c->uiScale()));
        setMaximumWidth(qRound(kMaxWidth * c->uiScale()));
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(store, &study::StudyStore::bilingualRowsChanged, this, &BilingualRows::sync);
    sync();
}

// Widgets are reused by position and only the difference in count is created or deleted: going
// from 3 rows to 2 deletes the last widget and gives new cells to the other two.
void BilingualRows::sync() {
    const auto &rows = m_store->bilingualRows();
    auto *box = static_cast<QVBoxLayout *>(layout());
    while (m_rows.size() > rows.size()) {
        // Deleting a widget also takes it out of the layout.
        delete m_rows.back();
        m_rows.pop_back();
    }
    while (m_rows.size() < rows.size()) {
        m_rows.push_back(new CellLineView(0.8 * m_fontSize, this));
        box->addWidget(m_rows.back());
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        m_rows[i]->setCells(rows[i]);
}

// Asks for the full scaled maximum, 900 at scale 1, rather than the width of the current cells.
QSize BilingualRows::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    hint.setWidth(maximumWidth());
    return hint;
}

} // namespace studyviews
