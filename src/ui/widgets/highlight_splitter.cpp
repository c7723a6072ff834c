/*
 * Paints a splitter's handles in a given colour while the mouse is over them. The splitter
 * overrides the handle factory that QSplitter calls, and each handle keeps its own copy of the
 * colour and its own hover flag.
 */
#include "ui/widgets/highlight_splitter.h"

#include <QEvent>
#include <QPainter>
#include <QSplitterHandle>

namespace veskar::ui {

namespace {

class HighlightHandle final : public QSplitterHandle {
public:
    HighlightHandle(Qt::Orientation orientation, const QColor& highlight, QSplitter* parent)
        : QSplitterHandle(orientation, parent), m_highlight(highlight)
    {
        // Without this attribute Qt sends the widget no HoverEnter or HoverLeave, and the flag
        // would never change.
        setAttribute(Qt::WA_Hover);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
            m_over = event->type() == QEvent::HoverEnter;
            update();
        }
        // Hover events go on to the base too, which still does its own handling.
        return QSplitterHandle::event(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (!m_over) {
            QSplitterHandle::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(), m_highlight);
    }

private:
    QColor m_highlight;
    bool m_over = false;
};

} // namespace

HighlightSplitter::HighlightSplitter(Qt::Orientation orientation, const QColor& highlight, QWidget* parent)
    : QSplitter(orientation, parent), m_highlight(highlight)
{
}

QSplitterHandle* HighlightSplitter::createHandle()
{
    return new HighlightHandle(orientation(), m_highlight, this);
}

} // namespace veskar::ui
