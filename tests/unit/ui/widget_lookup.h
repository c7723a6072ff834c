#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

namespace veskar::ui::testing {

// A control of a window by its accessible name, as a screen reader finds it (not one of the
// window's own tool windows).
template <class T> T* findChild(QWidget& parent, const QString& accessibleName)
{
    for (T* child : parent.findChildren<T*>()) {
        if (child->accessibleName() == accessibleName && child->window() == parent.window()) {
            return child;
        }
    }
    return nullptr;
}

// The first visible top-level window of a kind.
template <class T> T* findWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(top); found != nullptr && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

template <class T> int countWindows()
{
    int count = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(top); found != nullptr && found->isVisible()) {
            ++count;
        }
    }
    return count;
}

} // namespace veskar::ui::testing
