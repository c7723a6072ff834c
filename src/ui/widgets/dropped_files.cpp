/*
 * Turns a drag of local files into a list of paths for a callback. The filter sees a watched
 * widget's events first, accepts the drag as it enters and moves, and hands the paths on at the
 * drop. Both stages use the same path extraction, so they agree on which drags count.
 */
#include "ui/widgets/dropped_files.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace veskar::ui {

std::vector<std::string> droppedLocalFiles(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile().toStdString()); // local paths stay as spelt
        }
    }
    return paths;
}

FileDropFilter::FileDropFilter(std::function<void(std::vector<std::string>)> dropped, QObject* parent)
    : QObject(parent), m_dropped(std::move(dropped))
{
}

void FileDropFilter::watch(QWidget& widget)
{
    widget.setAcceptDrops(true);
    widget.installEventFilter(this);
}

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (droppedLocalFiles(drag->mimeData()).empty()) {
            // Falls through to the base filter, which returns false, so the widget still receives
            // the event.
            break;
        }
        // Copy whatever the source proposed: after a move the source may delete its files.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        std::vector<std::string> paths = droppedLocalFiles(drop->mimeData());
        if (paths.empty()) {
            break;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        m_dropped(std::move(paths));
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace veskar::ui
