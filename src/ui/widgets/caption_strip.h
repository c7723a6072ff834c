#pragma once

#include <QWidget>

class QMenu;
class QVBoxLayout;

namespace veskar::ui {

class ImageButton;

// The narrow strip at a window's right edge: the active-caption colour while the window is
// active, the inactive one otherwise, its small buttons stacked from the top and a vertical label
// near the bottom; a right click in its rightmost 24 pixels opens the window's menu.
class CaptionStrip final : public QWidget {
public:
    static constexpr int widthPx = 27;
    static constexpr int buttonWidthPx = 26;
    static constexpr int buttonHeightPx = 25;
    static constexpr int menuEdgePx = 24;

    CaptionStrip(const QString& labelImage, QWidget* parent);
    void addButton(ImageButton* button);
    void setMenu(QMenu* menu) { m_menu = menu; }
    // A word written upwards near the bottom instead of the label image ("Users", "Rooms").
    void setLabelText(const QString& text) { m_labelText = text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString m_labelImage;
    QString m_labelText;
    QVBoxLayout* m_buttons = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace veskar::ui
