/*
 * Presents a tab row to assistive technology as a page tab list whose children are the tabs,
 * followed by the row's real child widgets. Tabs are no QObjects, so child() makes an interface
 * for each on first request, registers it and remembers its id in m_tabs. Such an interface stores
 * only the row and an index and reads everything else live: a rename needs no action here, but a
 * change in number or order calls for forgetTabs().
 */
#include "ui/widgets/tab_row_accessible.h"

#include "ui/widgets/tab_row.h"

#include <QPointer>

namespace veskar::ui {

namespace {

// One tab of the row, known by its index while the row keeps as many tabs.
class TabAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(TabRow* row, int index) : m_row(row), m_index(index) {}

    // Fails once the row is destroyed, which clears the QPointer, or has fewer tabs than this
    // index needs. Methods that read a tab check this first, as textAt() and valueAt() throw when
    // out of range.
    bool isValid() const override { return m_row != nullptr && m_index < m_row->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_row != nullptr ? m_row->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_row); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid() || kind != QAccessible::Name) {
            return {};
        }
        return m_row->textAt(m_index);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = m_row->selectedIndex() == m_index;
        // The row holds the keyboard focus, and the selected tab reports it on the row's behalf.
        state.focused = state.selected && m_row->hasFocus();
        state.offscreen = m_row->tabRect(m_index).isEmpty();
        state.invisible = !m_row->isVisible();
        return state;
    }

    QRect rect() const override
    {
        if (!isValid()) {
            return {};
        }
        const QRect area = m_row->tabRect(m_index);
        // Screen coordinates are expected. The empty case is handled before mapping, so a tab out
        // of view does not report a position; a tab cut at the row's end reports just its visible
        // part.
        return area.isEmpty() ? QRect() : QRect(m_row->mapToGlobal(area.topLeft()), area.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The result travels as void*, so the cast must come first: with two base classes the
        // action part has an address of its own.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        if (isValid() && name == pressAction()) {
            // Takes the same path as the keys, so owners receive tabSelected.
            m_row->select(m_row->valueAt(m_index), true);
        }
    }

private:
    // The interface may be held by a client after the row is gone, hence a pointer that clears
    // itself.
    QPointer<TabRow> m_row;
    int m_index;
};

} // namespace

TabRowAccessible::TabRowAccessible(TabRow* row) : QAccessibleWidget(row, QAccessible::PageTabList) {}

TabRowAccessible::~TabRowAccessible()
{
    forgetTabs();
}

TabRow* TabRowAccessible::row() const
{
    // Valid because the constructor accepts nothing but a TabRow.
    return static_cast<TabRow*>(widget());
}

// Deletes the registered interfaces, so pointers obtained earlier from child() must not be used
// afterwards.
void TabRowAccessible::forgetTabs()
{
    for (const QAccessible::Id id : std::as_const(m_tabs)) {
        QAccessible::deleteAccessibleInterface(id);
    }
    m_tabs.clear();
}

int TabRowAccessible::childCount() const
{
    return row()->count() + QAccessibleWidget::childCount();
}

// With three tabs, indices 0 to 2 are tabs and 3 is the first child widget. Registration hands the
// new interface to QAccessible, which is why only its id is kept here.
QAccessibleInterface* TabRowAccessible::child(int index) const
{
    const int tabs = row()->count();
    if (index < 0) {
        return nullptr;
    }
    if (index >= tabs) {
        return QAccessibleWidget::child(index - tabs);
    }
    if (const auto known = m_tabs.constFind(index); known != m_tabs.constEnd()) {
        return QAccessible::accessibleInterface(*known);
    }
    auto* tab = new TabAccessible(row(), index);
    m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
    return tab;
}

int TabRowAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (child == nullptr) {
        return -1;
    }
    // Tabs are matched by id against those already handed out; a tab of another row gives -1.
    // Widgets are shifted past the tabs, the reverse of child().
    if (child->role() == QAccessible::PageTab) {
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (auto it = m_tabs.constBegin(); it != m_tabs.constEnd(); ++it) {
            if (it.value() == id) {
                return it.key();
            }
        }
        return -1;
    }
    const int widgetIndex = QAccessibleWidget::indexOfChild(child);
    return widgetIndex < 0 ? -1 : row()->count() + widgetIndex;
}

// Goes through the children in index order. Tabs scrolled out of view have an empty rectangle and
// so never match.
QAccessibleInterface* TabRowAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* candidate = child(i);
        if (candidate != nullptr && candidate->rect().contains(x, y)) {
            return candidate;
        }
    }
    return nullptr;
}

} // namespace veskar::ui
