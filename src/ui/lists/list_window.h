#pragma once

#include "core/settings.h"

#include <QPoint>
#include <QWidget>

class QAbstractButton;

namespace veskar::ui {

class CaptionStrip;
class ImageButton;
class NetworkView;

// The User list or the Room list in its small tool window. In drop-down mode it opens beside its
// button of the main window and hides as soon as it loses activation; dragging its margin tears
// it off into a floating window with a caption strip (close, always on top). Its options follow
// every move and resize, and are written by the main window's "Save window position".
class ListWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int marginPx = 6;
    static constexpr int captionWidthPx = 33;
    static constexpr int tearOffDistancePx = 8;

    ListWindow(NetworkView* tree, const QString& label, core::ListOptions& options, QWidget* parent);

    NetworkView* tree() const { return m_tree; }
    bool floating() const { return m_options.dropDown == 0; }
    // The main window's button: shows the list beside the button (drop-down), or hides a floating
    // one and puts it back into drop-down mode.
    void toggle(const QRect& buttonOnScreen);
    void tearOff();
    void setAlwaysOnTop(bool on);

signals:
    void floatingChanged(bool floating);

protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutChildren();

    NetworkView* m_tree;
    core::ListOptions& m_options;
    CaptionStrip* m_caption = nullptr;
    ImageButton* m_pin = nullptr;
    bool m_pressed = false;
    QPoint m_pressAt;
};

// Where a drop-down list goes beside its button: to its right, or to its left when it would pass
// the screen's right edge; its bottom aligned with the button's when it would pass the bottom.
QRect dropDownRect(const QRect& button, const QSize& size, const QRect& screen);

} // namespace veskar::ui
