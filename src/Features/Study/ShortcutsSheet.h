#pragma once
// The learner's reference card of the keyboard shortcuts: three titled groups of (keys, action)
// rows, shown in a sheet of two columns. The keys are those bound here: Ctrl for Command, Alt for
// Control.

#include <string>
#include <utility>
#include <vector>

#include <QDialog>

class QPushButton;

namespace studyscreen {

struct ShortcutRow {
    std::string keys;
    std::string action;
    bool operator==(const ShortcutRow &) const = default;
};

struct ShortcutGroup {
    std::string title;
    std::vector<ShortcutRow> rows;
    bool operator==(const ShortcutGroup &) const = default;
};

namespace Shortcuts {
// Built on first use, in the interface language of that moment.
const std::vector<ShortcutGroup> &groups();
// The same table built now (for a change of language and for tests).
std::vector<ShortcutGroup> makeGroups();
} // namespace Shortcuts

class ShortcutsSheet : public QDialog {
    Q_OBJECT
public:
    explicit ShortcutsSheet(QWidget *parent = nullptr);
    QPushButton *closeButton() const { return m_close; }
    // The group titles of each column, in order.
    std::vector<std::vector<QString>> columnTitles() const { return m_columns; }

private:
    // One group's card, its lengths in points times `k`.
    QWidget *group(const ShortcutGroup &group, double k);

    QPushButton *m_close;
    std::vector<std::vector<QString>> m_columns;
};

} // namespace studyscreen
