#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace veskar::ui {

class TabRow;

// The tab row as a screen reader meets it: a page tab list whose children are its tabs (named by
// their text, selected as drawn, switched by their action) followed by the two scroll buttons.
class TabRowAccessible final : public QAccessibleWidget {
public:
    explicit TabRowAccessible(TabRow* row);
    ~TabRowAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The tabs changed in number or order: the tab children are made anew when next asked for.
    void forgetTabs();

private:
    TabRow* row() const;

    mutable QHash<int, QAccessible::Id> m_tabs;
};

} // namespace veskar::ui
