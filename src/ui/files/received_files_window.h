#pragma once

#include "app/received_files_model.h"

#include <QWidget>
#include <functional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace veskar::app {
class Program;
} // namespace veskar::app

namespace veskar::ui {

// The received-files pop-up: the downloads folder in two groups, read when it opens. Beside the
// notification area it is a frameless pop-up whose lower right corner sits at the pointer and
// which closes as soon as it loses activation; where the desktop has no notification area it is a
// plain window titled "Veskar files", read again each time it is activated. It deletes itself
// when it closes.
class ReceivedFilesWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconPx = 18;
    static constexpr const char* plainTitle = "Veskar files";

    enum class Kind { Popup, Plain };
    ReceivedFilesWindow(app::Program& program, Kind kind, QWidget* parent = nullptr);
    ~ReceivedFilesWindow() override;

    // Opens at the pointer (pop-up) or in the middle of the screen (plain window).
    void showAt(const QPoint& pointer);

    // The file-save dialog of "Save as...": chosen gets the local path, empty when cancelled. Tests
    // put their own answer here.
    std::function<void(QWidget* parent, const QString& start, std::function<void(const QString&)> chosen)>
        chooseTarget;

    QTreeWidget* tree() const { return m_tree; }
    // The row's menu entries, as the context menu offers them.
    QStringList actionsOf(const QTreeWidgetItem* item) const;
    // Carries out an entry of the row's menu (its text), or the row's first entry when empty.
    void act(const QTreeWidgetItem* item, const QString& entry = {});

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const app::ReceivedFilesModel::Row* rowOf(const QTreeWidgetItem* item) const;
    // Reads the folder again and rebuilds the rows.
    void fill();
    void actOn(const app::ReceivedFilesModel::Row& row, const QString& entry);
    void saveAs(const app::ReceivedFilesModel::Row& row);

    app::Program& m_program;
    std::unique_ptr<app::ReceivedFilesModel> m_model;
    Kind m_kind;
    QTreeWidget* m_tree = nullptr;
    // A dialog of ours is open over the pop-up: losing activation to it does not close it.
    bool m_dialogOpen = false;
};

} // namespace veskar::ui
