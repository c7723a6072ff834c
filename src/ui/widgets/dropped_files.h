#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QMimeData;

namespace veskar::ui {

// The local files a drag carries (paths as the file system spells them); none for a drag of text
// or of remote addresses.
std::vector<std::string> droppedLocalFiles(const QMimeData* data);

// Takes drops of local files on the widgets it watches and hands their paths on, before the widget
// sees them: an input line never pastes a dropped file's path as text. Other drags (text) go to the
// widget as before. A widget that takes no drops of its own must be told to accept them.
class FileDropFilter final : public QObject {
    Q_OBJECT
public:
    FileDropFilter(std::function<void(std::vector<std::string> paths)> dropped, QObject* parent);
    void watch(QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(std::vector<std::string>)> m_dropped;
};

} // namespace veskar::ui
