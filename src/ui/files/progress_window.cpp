#include "ui/files/progress_window.h"

#include "app/help_places.h"
#include "files/progress_model.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/desktop/wire_text.h"
#include "ui/widgets/help_place.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace veskar::ui {

ProgressWindow::ProgressWindow(files::ProgressModel& model)
    : ProgramDialog(dialogFrame(shownText(model.caption()), Hide, "veskar-files-received", true), nullptr),
      m_model(model)
{
    setHelpPlace(*this, app::help::transfers);
    showModel(model);
    auto* layout = new QFormLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    m_file = plainLabel(body());
    m_peer = plainLabel(body());
    m_progress = plainLabel(body());
    m_rate = plainLabel(body());
    m_timeLeft = plainLabel(body());
    m_bar = new QProgressBar(body());
    m_bar->setRange(0, static_cast<int>(files::ProgressModel::percentMax));
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    layout->addRow(QStringLiteral("File:"), m_file);
    layout->addRow(literal(model.peerLabel()), m_peer);
    layout->addRow(QStringLiteral("Progress:"), m_progress);
    layout->addRow(QStringLiteral("Rate:"), m_rate);
    layout->addRow(QStringLiteral("Time left:"), m_timeLeft);
    layout->addRow(m_bar);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton* stop = addButton(row, body(), files::ProgressModel::stopButtonText);
    layout->addRow(row);
    m_file->setMinimumWidth(260);
    connect(stop, &QPushButton::clicked, this, [this] { m_model.stop(); });
    connect(this, &ProgramDialog::dismissed, this, [this] { showMinimized(); });
    refresh();
}

void ProgressWindow::refresh()
{
    m_file->setText(shownText(m_model.fileText()));
    m_peer->setText(shownText(m_model.peerText()));
    m_progress->setText(QString::fromStdString(m_model.progressText()));
    m_rate->setText(QString::fromStdString(m_model.rateText()));
    m_timeLeft->setText(QString::fromStdString(m_model.timeLeftText()));
    m_bar->setValue(static_cast<int>(m_model.percent()));
}

} // namespace veskar::ui
