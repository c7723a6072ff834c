#pragma once

#include <QColor>
#include <QSplitter>

namespace veskar::ui {

// A splitter whose handles light up in the highlight colour while the mouse is over them, as the
// chat text's own splitter does; otherwise they are the style's. Drawn by the handles themselves,
// not by a style sheet, which would put every widget inside the splitter through the style-sheet
// machinery.
class HighlightSplitter final : public QSplitter {
    Q_OBJECT
public:
    HighlightSplitter(Qt::Orientation orientation, const QColor& highlight, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;

private:
    QColor m_highlight;
};

} // namespace veskar::ui
