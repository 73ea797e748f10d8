/*
 * Supplies Qt with accessible interfaces through one factory, roleAccessible, installed by the
 * first call of either public setter. Combo boxes get a LabelledComboBox and tab bars a TabList,
 * which makes a TabAccessible for each tab when it is asked for; another widget gets a plain
 * interface with the role stored in its property, or is left to Qt if it has none. Names and
 * states are read from the widget at each query, so later changes to them show without a new
 * interface.
 */
#include "DesignSystem/AccessibleRole.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QTabBar>
#include <QWidget>
#include <QWindow>

namespace designsystem {

namespace {

constexpr const char *kRole = "qwAccessibleRole";

// "&File" becomes "File" and "R&&D" becomes "R&D": after a removal the loop steps past the
// character that moved into the gap, which keeps the second "&" of a pair.
QString withoutMnemonic(QString text) {
    // "&&" is a literal "&"; a lone "&" marks the mnemonic's letter.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('&'))
            text.remove(i, 1);
    return text;
}

// A combo box read by its label, its current choice as its value.
class LabelledComboBox : public QAccessibleWidget {
public:
    explicit LabelledComboBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            // Without a label the current choice serves as the name too, so the box is not left
            // unnamed.
            return box()->accessibleName().isEmpty() ? box()->currentText()
                                                     : box()->accessibleName();
        case QAccessible::Value:
            return box()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // The popup's view tells whether the list is open; collapsed is kept as the exact
        // opposite.
        s.expanded = box()->view() && box()->view()->isVisible();
        s.collapsed = !s.expanded;
        s.editable = box()->isEditable();
        return s;
    }
    QStringList actionNames() const override {
        return {showMenuAction(), pressAction(), setFocusAction()};
    }
    void doAction(const QString &action) override {
        // Both actions open the list; others, such as setting the focus, go to the base class.
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(object()); }
};

// One tab of a tab bar.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(QTabBar *bar, int index) : bar_(bar), index_(index) {}

    void *interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }
    // False once the bar is destroyed, which clears the QPointer, or has too few tabs: index 2 is
    // invalid in a bar of two. The methods that read the tab check this first.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    // A tab is not a QObject, so Qt cannot find its interface through one; TabList registers it by
    // hand and keeps its id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override {
        return bar_ && bar_->window() ? bar_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override {
        return QAccessible::queryAccessibleInterface(bar_.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        if (t == QAccessible::Name) {
            const QString name = bar_->accessibleTabName(index_);
            return name.isEmpty() ? withoutMnemonic(bar_->tabText(index_)) : name;
        }
        if (t == QAccessible::Description)
            return bar_->tabToolTip(index_);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = bar_->tabRect(index_);
        // tabRect is in the bar's coordinates, while accessibility clients expect screen
        // coordinates.
        return {bar_->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        s.selected = bar_->currentIndex() == index_;
        // The keyboard focus belongs to the bar as a whole, so the current tab reports it.
        s.focused = s.selected && bar_->hasFocus();
        s.disabled = !bar_->isTabEnabled(index_);
        s.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
        // A tab scrolled out of the bar's own rectangle still exists but is off screen.
        s.offscreen = !bar_->rect().intersects(bar_->tabRect(index_));
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override {
        if (isValid() && action == pressAction())
            bar_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QTabBar> bar_;
    int index_;
};

// A tab bar read as a list of tabs under its own name, not its current tab's.
class TabList : public QAccessibleWidget {
public:
    explicit TabList(QTabBar *bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    // The tab interfaces have no QObject whose end would remove them, so the list deletes those it
    // registered.
    ~TabList() override {
        for (QAccessible::Id id : std::as_const(tabs_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->count(); }
    // Makes the tab's interface on first request and returns the same one afterwards, so a client
    // that asks twice for index 1 gets one object and tabs_ holds one id for it.
    QAccessibleInterface *child(int index) const override {
        if (index < 0 || index >= bar()->count())
            return nullptr;
        if (const QAccessible::Id id = tabs_.value(index))
            return QAccessible::accessibleInterface(id);
        auto *tab = new TabAccessible(bar(), index);
        tabs_.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }
    // Searches the tabs already handed out by child; any other interface gives -1.
    int indexOfChild(const QAccessibleInterface *child) const override {
        if (!child)
            return -1;
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
        for (auto it = tabs_.cbegin(); it != tabs_.cend(); ++it)
            if (it.value() == id)
                return it.key();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override {
        // The point comes in screen coordinates, and tabAt gives -1 where there is no tab.
        const int index = bar()->tabAt(bar()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        // With no label set, the bar falls back to the name of its current tab, or to an empty
        // name when it has none.
        if (t == QAccessible::Name && bar()->accessibleName().isEmpty())
            return bar()->currentIndex() >= 0 ? child(bar()->currentIndex())->text(t) : QString();
        if (t == QAccessible::Name)
            return bar()->accessibleName();
        return QAccessibleWidget::text(t);
    }

private:
    QTabBar *bar() const { return static_cast<QTabBar *>(object()); }
    mutable QHash<int, QAccessible::Id> tabs_;
};

// Returning null passes the object on to Qt's other factories. Combo boxes and tab bars are
// matched before the role property is looked at, so a role set on one of them has no effect here.
QAccessibleInterface *roleAccessible(const QString &, QObject *object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    // Every combo box and tab bar: their interface may be made before their label is given
    // (filling a combo box announces its new items), so the name is read when asked for.
    if (auto *box = qobject_cast<QComboBox *>(object))
        return new LabelledComboBox(box);
    if (auto *bar = qobject_cast<QTabBar *>(object))
        return new TabList(bar);
    const QVariant role = object->property(kRole);
    if (!role.isValid())
        return nullptr;
    // The role is copied into the interface when it is made, so a later change of the property
    // does not reach an existing one.
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}

void install() {
    // The static initializer runs once, so repeated setter calls do not install the factory again.
    static const bool installed = (QAccessible::installFactory(&roleAccessible), true);
    Q_UNUSED(installed);
}

} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role) {
    install();
    widget->setProperty(kRole, int(role));
}

void setAccessibleLabel(QWidget *control, const QString &label) {
    install();
    control->setAccessibleName(label);
}

} // namespace designsystem
