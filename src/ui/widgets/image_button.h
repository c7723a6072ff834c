#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QMenu>
#include <QPointer>

namespace veskar::ui {

// A picture button of the button bars: the image centred (with its label written vertically
// when it has one), a raised frame while the mouse is over it, sunk and shifted a pixel while
// pressed, embossed when disabled. A click is a press and a release over the button; a press
// dragged off and released elsewhere sends nothing. With a pop-up menu the menu opens at the
// button's bottom-left corner on the press, and the button returns to normal when it closes.
// Tab reaches it (a dotted frame shows the focus) and Space presses it; its tooltip is its label,
// with its key where it has one.
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Label { None, Vertical, Beside };

    ImageButton(const QIcon& image, const QString& label, Label labelStyle, QWidget* parent = nullptr);

    void setImage(const QIcon& image);
    void setLabel(const QString& label);
    // A key that presses the button while its window is active, named in the tooltip.
    void setKey(const QKeySequence& key);
    // Names in the tooltip the key of the action the button triggers (the action owns the key).
    void showKey(const QKeySequence& key);
    QString label() const { return m_label; }
    void setPopupMenu(QMenu* menu);
    QMenu* popupMenu() const { return m_menu; }
    void setRaisedBorder(bool raised) { m_raised = raised; }
    // Clears a pressed look left from a command that opened a window.
    void resetLook();
    void setImageSize(int px) { m_imagePx = px; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refreshNames();

    QIcon m_image;
    QString m_label;
    Label m_labelStyle;
    QPointer<QMenu> m_menu;
    bool m_raised = true;
    bool m_hover = false;
    bool m_menuOpen = false;
    int m_imagePx = 24;
    QKeySequence m_actionKey;
};

} // namespace veskar::ui
