#pragma once
// The main window's sidebar: the brand header, "Học tiếp", the skills, the garden, rooms,
// statistics, themes and settings, the feedback entry and the account chip. It holds no state: a
// click sets the coordinator's `section`, and the highlight follows `section` and `statsTab`
// wherever they change. A window too short for its rows gets the compact rows, which scroll, with
// a fade over the edge beyond which more rows lie; the selected row is kept in view whenever the
// section, the window's height or the scale changes. Tab reaches every row and the account chip.
// Ctrl+1 to Ctrl+4 select home, rooms, statistics and themes.

#include <QWidget>

#include <memory>
#include <vector>

#include "App/Coordinator/Navigation.h"
#include "Program/Shell/ShellContext.h"

class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {
class AppCoordinator;
struct SyncState;
} // namespace app

namespace shell {

class NavRow;

// The status line of the account chip: "Đã đồng bộ", "Đang đồng bộ…" or "Chưa đồng bộ".
QString syncText(const app::SyncState &state);

// What the account chip shows: the learner's name, the status line and its icon.
struct AccountChipModel {
    QString icon;
    QString name;
    QString status;

    static AccountChipModel of(const app::AppCoordinator &app);
    bool operator==(const AccountChipModel &) const = default;
};

class Sidebar : public QWidget {
    Q_OBJECT

public:
    explicit Sidebar(ShellContext &context, QWidget *parent = nullptr);

    // The row of a pane (the statistics row for `stats`), for tests and screenshots.
    NavRow *row(const app::Pane &pane) const;
    const std::vector<NavRow *> &rows() const { return rows_; }
    QWidget *accountChip() const { return chip_; }
    // The compact layout: 28-point rows, for a window too short for the 38-point ones.
    bool compact() const { return compact_; }
    // The fades over the top and bottom edges of the rows' area, shown while rows lie beyond.
    QWidget *topFade() const { return topFade_; }
    QWidget *bottomFade() const { return bottomFade_; }
    // The row the keyboard goes to from the page (F6): the selected one, else the account chip
    // when the account pane is shown, else the first row.
    QWidget *keyboardEntry() const;

signals:
    void feedbackRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        NavRow *row;
        app::Pane pane;
    };

    NavRow *addEntry(QVBoxLayout *list, const QString &title, const char *icon,
                     std::optional<app::Pane> pane,
                     std::optional<app::StatsTab> tab = std::nullopt);
    void followSection();
    void followAccount();
    void restyle();
    // The list's height with rows of `rowPoints` and `spacing` pixels between its entries.
    int listHeight(double rowPoints, int spacing) const;
    // The height the navigation area gets: the sidebar's less the account chip and the gap.
    int navAreaHeight() const;
    // Shows the first layout that fits: 38-point rows, else the compact 28-point ones, which
    // scroll when even they do not fit. Chosen again whenever a height or the scale changes.
    void fitRows();
    void placeFades();
    int fadeHeight() const;
    // Scrolls the selected row into view, clear of the fades.
    void keepCurrentInView();

    ShellContext &context_;
    QVBoxLayout *list_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    bool compact_ = false;
    std::vector<Entry> entries_;
    std::vector<NavRow *> rows_;
    NavRow *garden_ = nullptr;
    QLabel *skillsHeading_ = nullptr;
    QWidget *ruleHost_ = nullptr;
    QFrame *rule_ = nullptr;
    QWidget *chip_ = nullptr;
    QWidget *topFade_ = nullptr;
    QWidget *bottomFade_ = nullptr;
    QLabel *chipIcon_ = nullptr;
    QLabel *chipName_ = nullptr;
    QLabel *chipStatus_ = nullptr;
};

} // namespace shell
