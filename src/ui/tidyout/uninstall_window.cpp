/*
 * Shows an UninstallDialog model as a Qt dialog and passes the user's clicks back to it. The model
 * decides the outcome, and the window closes itself only when that outcome is Cancelled or
 * Finished. The model gets refresh() as a callback, which redraws labels, icons and buttons from
 * the model's state.
 */
#include "ui/tidyout/uninstall_window.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace veskar::tidyout {

namespace {

constexpr int pictureSizePx = 64;
constexpr int resultIconSizePx = 16;

QString fromCodePage(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

UninstallWindow::UninstallWindow(UninstallDialog& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(fromCodePage(dialogCaption));
    const QIcon icon = style()->standardIcon(QStyle::SP_TrashIcon);
    setWindowIcon(icon);

    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(pictureSizePx, pictureSizePx));
    picture->setAlignment(Qt::AlignTop);

    auto* title = new QLabel(fromCodePage(m_model.titleLine()), this);
    auto* steps = new QGridLayout;
    steps->addWidget(new QLabel(fromCodePage(startPrompt), this), 0, 0, 1, 2);
    // Row 0 holds the prompt across both columns, so step 0 goes in row 1, with its result icon in
    // column 0 and its text in column 1.
    for (std::size_t step = 0; step < stepCount; ++step) {
        const int row = static_cast<int>(step) + 1;
        m_results[step] = new QLabel(this);
        // The fixed size keeps the texts from shifting when an icon appears in an empty label.
        m_results[step]->setFixedSize(resultIconSizePx, resultIconSizePx);
        m_labels[step] = new QLabel(fromCodePage(stepLabels[step]), this);
        steps->addWidget(m_results[step], row, 0);
        steps->addWidget(m_labels[step], row, 1);
    }

    m_uninstall = new QPushButton(fromCodePage(uninstallButton), this);
    m_uninstall->setDefault(true);
    m_cancel = new QPushButton(fromCodePage(cancelButton), this);
    connect(m_uninstall, &QPushButton::clicked, this, [this] { startUninstall(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_uninstall);
    buttons->addWidget(m_cancel);

    auto* right = new QVBoxLayout;
    right->addWidget(title);
    right->addLayout(steps);
    right->addStretch();
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addLayout(right);
    // refresh() uses the step labels and both buttons, so it runs only after they are created.
    refresh();
}

// Asks the model first and closes only if it then reports Cancelled; otherwise the window stays
// open. The cancel button takes this path too.
void UninstallWindow::reject()
{
    m_model.cancel();
    if (m_model.outcome() == DialogOutcome::Cancelled) {
        QDialog::reject();
    }
}

void UninstallWindow::startUninstall()
{
    m_model.uninstall([this] { refresh(); });
    // The outcome is read after uninstall() returns; anything but Finished leaves the window open.
    if (m_model.outcome() == DialogOutcome::Finished) {
        accept();
    }
}

void UninstallWindow::refresh()
{
    const auto bold = m_model.boldStep();
    for (std::size_t step = 0; step < stepCount; ++step) {
        QFont font = m_labels[step]->font();
        // At most one step is bold; the others go back to normal weight on each refresh.
        font.setBold(bold == step);
        m_labels[step]->setFont(font);
        const StepState state = m_model.stepState(step);
        if (state == StepState::Waiting) {
            m_results[step]->clear();
            continue;
        }
        const auto which =
            state == StepState::Succeeded ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxCritical;
        m_results[step]->setPixmap(style()->standardIcon(which).pixmap(resultIconSizePx, resultIconSizePx));
    }
    m_uninstall->setEnabled(m_model.buttonsEnabled());
    m_cancel->setEnabled(m_model.buttonsEnabled());
    // The steps run inside the button's handler: paint now, but take no clicks meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace veskar::tidyout
