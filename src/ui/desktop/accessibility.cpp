#include "ui/desktop/accessibility.h"

#include "ui/chat/chat_text_accessible.h"
#include "ui/chat/chat_text_view.h"
#include "ui/widgets/tab_row.h"
#include "ui/widgets/tab_row_accessible.h"

#include <QAccessible>
#include <QDialog>

namespace veskar::ui {

namespace {

QAccessibleInterface* accessibleOf(const QString& className, QObject* object)
{
    if (auto* row = qobject_cast<TabRow*>(object)) {
        return new TabRowAccessible(row);
    }
    if (auto* view = qobject_cast<ChatTextView*>(object)) {
        return new ChatTextAccessible(view);
    }
    // A plain widget would be a "filler" to a screen reader; a window of ours is a frame, named by
    // its title. Dialogs, menus and Qt's own windows keep what Qt makes of them.
    auto* widget = qobject_cast<QWidget*>(object);
    const bool frame =
        widget != nullptr && (widget->windowType() == Qt::Window || widget->windowType() == Qt::Tool);
    if (frame && qobject_cast<QDialog*>(widget) == nullptr &&
        className.startsWith(QLatin1String("veskar::ui::"))) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(accessibleOf);
        installed = true;
    }
}

} // namespace veskar::ui
