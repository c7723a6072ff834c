/*
 * Shows the setup sheet: four tabbed pages whose controls edit the working copies of a
 * SetupSheetModel, above buttons that confirm, cancel or open help. The constructor creates the
 * model first, because each build method binds its controls to references into it, and the
 * destructor removes those controls before the model goes. Colours are edited through a swatch and
 * a popup picker that share one ColorRef. Confirming asks the model to apply the copies; if it
 * refuses, the sheet stays open and shows the page concerned with the reason.
 */
#include "ui/setup/setup_sheet_window.h"

#include "app/help_places.h"
#include "app/program.h"
#include "app/program_host.h"
#include "platform/text_encoding.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/boxes/message_box_window.h"
#include "ui/boxes/question_box_window.h"
#include "ui/desktop/wire_text.h"
#include "ui/setup/setup_fields.h"
#include "ui/widgets/help_place.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <qdrawutil.h>

namespace veskar::ui {

namespace {

using app::SetupSheetModel;
using Page = SetupSheetModel::Page;
using permissions::PrivacyMode;
using setupfields::checkBox;
using setupfields::label;
using setupfields::lanEncoding;
using setupfields::lineEdit;
using setupfields::longEdit;
using setupfields::Wrap;

constexpr int pageMarginPx = 10;
constexpr int markSizePx = 10;
// This top and the spacing below serve both the picker's constructor and its paintEvent(), so a
// change moves the sliders and their colour marks together.
constexpr int firstSliderTopPx = 13;
constexpr int sliderSpacingPx = 28;
constexpr int listHeightPx = 190;
constexpr int permissionColumnWidthPx = 150;
constexpr int dependentIndentPx = 20;

constexpr std::string_view nickNote = "NOTE: Leave blank if you want to use your login name.";
constexpr std::string_view soundText =
    "Veskar plays the event sounds of your desktop's sound theme; the sound device and its volume "
    "are set in the desktop's sound settings. Click bellow to open them:";
constexpr std::string_view soundButtonCaption = "&Open Sound Settings >>";
constexpr std::string_view portsText =
    "Veskar can remember your currently opened networks and ports for next "
    "startup. Please click button if you want this feature:";
constexpr std::string_view savePortsCaption = "&Save ports for next startup";
constexpr std::string_view advancedWarning =
    "WARNING: This section contains advanced setup options. Invalid settings may cause Veskar to stop "
    "working. Please refer to help file for more information.";
constexpr std::string_view encodingNote =
    "How the LAN sends text. Windows code pages are read by every peer; UTF-8 carries every script but "
    "older peers show it garbled. What arrives in UTF-8 is read as such whatever is chosen here.";
constexpr std::string_view addressWarning =
    "WARNING: Wrong IP setting may cause problems. Leave blank if you want auto configuration.";

// The desktops' sound settings, in the order they are looked for.
struct SoundSettings {
    const char* program;
    QStringList arguments;
};

QColor qColor(const core::ColorRef& color)
{
    return QColor(color.red, color.green, color.blue);
}

} // namespace

// ---- swatch and picker ----

ColorSwatch::ColorSwatch(core::ColorRef& color, QWidget* parent) : QAbstractButton(parent), m_color(color)
{
    setFixedSize(widthPx, heightPx);
    // StrongFocus lets the swatch take the focus by Tab as well as by a click, which makes it
    // usable from the keyboard; paintEvent() draws the focus mark.
    setFocusPolicy(Qt::StrongFocus);
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is read through the reference at each paint, so whoever changes it only has to
    // repaint the swatch.
    const QBrush fill(qColor(m_color));
    qDrawWinPanel(&painter, rect(), palette(), isDown(), &fill);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // With a one pixel pen drawRect() reaches one pixel past the given width and height, hence
        // 5 on the far sides against 4 on the near ones. In a 40 by 22 swatch the outline runs
        // from 4 to 35 across and from 4 to 17 down, which leaves four pixels free on every side.
        painter.drawRect(rect().adjusted(4, 4, -5, -5));
    }
}

ColorPicker::ColorPicker(ColorSwatch& swatch, QWidget* parent) : QWidget(parent, Qt::Popup)
{
    // A popup closes on a click outside it, and this attribute then deletes it. The sheet holds it
    // in a QPointer, which becomes null by itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(QStringLiteral("Colour picker"));
    setFixedSize(widthPx, heightPx);
    // The sliders keep pointers to the components of this colour, which belongs to the swatch's
    // owner and not to the swatch. The colour must stay alive as long as the picker does.
    core::ColorRef& color = swatch.color();
    const struct {
        const char* name;
        std::uint8_t* component;
    } sliders[] = {{"Red", &color.red}, {"Green", &color.green}, {"Blue", &color.blue}};
    int top = firstSliderTopPx;
    for (const auto& s : sliders) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setAccessibleName(QString::fromLatin1(s.name));
        // The range of 0 to 255 is what makes the narrowing to std::uint8_t in the handler below
        // lossless.
        slider->setRange(0, componentMax);
        slider->setPageStep(pageStep);
        slider->setTickInterval(tickStep);
        slider->setTickPosition(QSlider::TicksBelow);
        // Set before the signal is connected, so opening the picker neither writes to the colour
        // nor repaints the swatch.
        slider->setValue(*s.component);
        // The three sliders get the tops 13, 41 and 69, and each is 135 - 25 = 110 pixels wide.
        // The last one ends at 84, inside the picker's height of 105.
        slider->setGeometry(sliderLeftPx, top, sliderRightPx - sliderLeftPx, sliderHeightPx);
        // The table is local to the constructor, so the handler takes its own copy of the pointer
        // and not a reference to the row. The swatch is held in a QPointer because it may be
        // destroyed while the picker still exists.
        std::uint8_t* component = s.component;
        QPointer<ColorSwatch> shown(&swatch);
        connect(slider, &QSlider::valueChanged, this, [component, shown](int value) {
            *component = static_cast<std::uint8_t>(value);
            if (shown != nullptr) {
                // repaint() draws at once, where update() would wait for the event loop, so the
                // swatch follows the slider while it is dragged.
                shown->repaint();
            }
        });
        top += sliderSpacingPx;
    }
    // A popup is a window of its own and is placed in screen coordinates. The point just below the
    // swatch's lower left corner is therefore mapped to the screen first.
    move(swatch.mapToGlobal(QPoint(0, swatch.height())));
}

void ColorPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    qDrawShadePanel(&painter, rect(), palette(), false, 1);
    // The order must match the constructor's slider table, since a mark is tied to its slider by
    // position alone.
    const QColor marks[] = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255)};
    // Centres a mark on its slider: (15 - 10) / 2 gives 2, so the first mark starts at 15 and the
    // next ones at 43 and 71.
    int top = firstSliderTopPx + (sliderHeightPx - markSizePx) / 2;
    for (const QColor& mark : marks) {
        painter.fillRect(QRect(markLeftPx, top, markSizePx, markSizePx), mark);
        painter.setPen(palette().color(QPalette::Shadow));
        // One less than the mark's size, because drawRect() covers one pixel more than it is
        // given: 9 draws an outline of 10 that lies on the edge of the filled square.
        painter.drawRect(QRect(markLeftPx, top, markSizePx - 1, markSizePx - 1));
        top += sliderSpacingPx;
    }
}

// ---- the sheet ----

SetupSheetWindow::SetupSheetWindow(Uses uses, Page start, QWidget* parent)
    : ProgramDialog(dialogFrame(literal(SetupSheetModel::caption), Close, "veskar-setup"), parent),
      m_uses(std::move(uses))
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Must come before the pages are built, since they take references into the model. It reads
    // m_uses and not uses, whose contents have been moved away by now.
    m_model = std::make_unique<SetupSheetModel>(
        SetupSheetModel::Uses{.program = m_uses.program,
                              .store = m_uses.store,
                              .programPath = app::ProgramHost::programPath(),
                              .colorsChanged = m_uses.colorsChanged},
        start);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(pageMarginPx, pageMarginPx, buttonRightPx, buttonBottomPx);
    m_tabs = new QTabWidget(body());
    m_tabs->setAccessibleName(QStringLiteral("Pages"));
    // The tabs must be added in the order of the values of Page: a tab's index is cast to a Page
    // and back, and it also picks the caption and the help place.
    m_tabs->addTab(buildGeneralPage(), literal(SetupSheetModel::pageCaptions[0]));
    m_tabs->addTab(buildPermissionsPage(), literal(SetupSheetModel::pageCaptions[1]));
    m_tabs->addTab(buildUserPage(), literal(SetupSheetModel::pageCaptions[2]));
    m_tabs->addTab(buildAdvancedPage(), literal(SetupSheetModel::pageCaptions[3]));
    m_tabs->setCurrentIndex(static_cast<int>(start));
    // Connected only after the tabs are in and the start page is set. Adding the first tab already
    // emits currentChanged with 0, which would otherwise tell the model that the first page is
    // shown, whatever start says. The start page's help place is set by hand below for the same
    // reason.
    connect(m_tabs, &QTabWidget::currentChanged, this, &SetupSheetWindow::pageShown);
    setHelpPlace(*this, app::help::setupPages.at(static_cast<std::size_t>(start)));
    layout->addWidget(m_tabs);

    auto* row = new QHBoxLayout();
    row->setSpacing(buttonGapPx);
    row->addStretch();
    QPushButton* ok = addButton(row, body(), SetupSheetModel::okCaption);
    QPushButton* cancel = addButton(row, body(), SetupSheetModel::cancelCaption);
    QPushButton* help = addButton(row, body(), SetupSheetModel::helpCaption);
    for (QPushButton* button : {ok, cancel, help}) {
        button->setFixedSize(buttonWidthPx, buttonHeightPx);
        button->setAutoDefault(false);
    }
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &SetupSheetWindow::confirm);
    // Cancelling and dismissing the sheet go straight to closeLater() and never pass through the
    // model's confirm().
    connect(cancel, &QPushButton::clicked, this, &ProgramDialog::closeLater);
    connect(this, &ProgramDialog::dismissed, this, &ProgramDialog::closeLater);
    connect(help, &QPushButton::clicked, this, &SetupSheetWindow::openHelp);
}

void SetupSheetWindow::openHelp()
{
    // Calling an empty std::function throws, so a sheet that was given no openHelp simply ignores
    // the button. The place passed on is the one last set by the constructor or pageShown().
    if (m_uses.openHelp) {
        m_uses.openHelp(helpPlaceOf(this));
    }
}

void SetupSheetWindow::pageShown(int index)
{
    // Keeps the model's page in step with the tab, whether the user or showPage() changed it.
    m_model->showPage(static_cast<Page>(index));
    setHelpPlace(*this, app::help::setupPages.at(static_cast<std::size_t>(index)));
}

// Members are destroyed right after this body, but child widgets only later, in the QWidget base
// destructor. Without the explicit deletes the controls would for a while hold references into a
// model that is already gone. The picker's pointer may be null, which delete accepts.
SetupSheetWindow::~SetupSheetWindow()
{
    // The picker and the pages' controls write into the model: they go while it is still there.
    delete m_picker.data();
    delete m_tabs;
}

void SetupSheetWindow::showPage(Page page)
{
    // If this changes the tab, currentChanged runs pageShown(), so the model and the help place
    // follow. If the page is already shown, no signal is sent and nothing changes.
    m_tabs->setCurrentIndex(static_cast<int>(page));
}

void SetupSheetWindow::confirm()
{
    const SetupSheetModel::Outcome outcome = m_model->confirm();
    if (outcome.applied) {
        // The model has applied the values, and the sheet is done. On a refusal the working copies
        // stay as typed, so the user can correct the one value and confirm again.
        closeLater();
        return;
    }
    // The page whose value was refused, and why, in a box that belongs to the sheet so that it
    // shows above it.
    showPage(m_model->page());
    auto* box = new MessageBoxWindow(shownText(outcome.refusal), this);
    box->show();
}

void SetupSheetWindow::openPicker(ColorSwatch& swatch)
{
    // At most one picker is open. The old one deletes itself after close(), and m_picker is given
    // the new one right away, so that deletion does not touch the new pointer.
    if (m_picker != nullptr) {
        m_picker->close();
    }
    m_picker = new ColorPicker(swatch, this);
    m_picker->show();
}

std::optional<QStringList> SetupSheetWindow::soundSettingsCommand()
{
    const SoundSettings known[] = {
        {"gnome-control-center", {QStringLiteral("sound")}},
        {"systemsettings", {QStringLiteral("kcm_pulseaudio")}},
        {"pavucontrol", {}},
    };
    for (const SoundSettings& candidate : known) {
        // findExecutable() searches PATH and returns an empty string if the program is not there.
        // The first hit wins: with both gnome-control-center and pavucontrol installed, the result
        // is the full path of the former followed by "sound".
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        if (!found.isEmpty()) {
            return QStringList{found} + candidate.arguments;
        }
    }
    return std::nullopt;
}

QWidget* SetupSheetWindow::buildGeneralPage()
{
    // Created without a parent, as the other pages are; addTab() hands it to the tab widget, which
    // the destructor deletes.
    auto* page = new QWidget();
    page->setAccessibleName(literal(SetupSheetModel::pageCaptions[0]));
    SetupSheetModel::General& general = m_model->general();
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins(pageMarginPx, pageMarginPx, pageMarginPx, pageMarginPx);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    auto* colours = new QGroupBox(QStringLiteral("Color setup"), page);
    colours->setAccessibleName(colours->title());
    auto* grid = new QGridLayout(colours);
    const struct {
        const char* text;
        core::ColorRef* color;
    } swatches[] = {{"Local:", &general.colors.local},
                    {"Extern:", &general.colors.external},
                    {"System:", &general.colors.system},
                    {"Users:", &general.colors.users}};
    int at = 0;
    for (const auto& s : swatches) {
        auto* swatch = new ColorSwatch(*s.color, colours);
        swatch->setAccessibleName(QString::fromLatin1(s.text));
        connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { openPicker(*swatch); });
        // Two swatches to a row, each taking a label column and a swatch column. The fourth, at =
        // 3, goes to row 1 with its label in column 2 and its swatch in column 3.
        grid->addWidget(label(colours, s.text), at / 2, (at % 2) * 2);
        grid->addWidget(swatch, at / 2, (at % 2) * 2 + 1);
        ++at;
    }
    left->addWidget(colours);

    auto* options = new QGroupBox(QStringLiteral("General"), page);
    options->setAccessibleName(options->title());
    auto* optionList = new QVBoxLayout(options);
    checkBox(options, "Show time info in chat lines", general.showTimeStamp, optionList);
    checkBox(options, "Popup Veskar on new chat line", general.popupWindow, optionList);
    checkBox(options, "Notify incoming alerts", general.showAlerts, optionList);
    checkBox(options, "Log session to file:", general.logChat, optionList);
    optionList->addWidget(lineEdit(options, "Log file", general.logChatFile, SetupSheetModel::pathCharsMax,
                                   platform::TextEncoding::utf8()));
    left->addWidget(options);
    left->addStretch();

    auto* sound = new QGroupBox(QStringLiteral("Sound setup"), page);
    sound->setAccessibleName(sound->title());
    auto* soundList = new QVBoxLayout(sound);
    QCheckBox* onLine = checkBox(sound, "Generate sound on new chat line:", general.soundOnLine, soundList);
    // Indented under the box it depends on.
    auto* indented = new QHBoxLayout();
    indented->addSpacing(dependentIndentPx);
    QCheckBox* background =
        checkBox(sound, "Only if room is in background", general.onlyInBackground, indented);
    soundList->addLayout(indented);
    background->setEnabled(m_model->onlyInBackgroundEnabled());
    // checkBox() connected its own handler first, and Qt calls handlers in the order of
    // connection. The model therefore already holds the new value when it is asked whether the
    // dependent box is enabled. The line above sets the state for the value the page opens with.
    connect(onLine, &QCheckBox::toggled, this,
            [this, background] { background->setEnabled(m_model->onlyInBackgroundEnabled()); });
    // The search runs once, while the page is built. The command is copied into the click handler
    // below, its first element as the program and the rest as arguments.
    if (const auto command = soundSettingsCommand()) {
        soundList->addWidget(label(sound, soundText));
        auto* buttonRow = new QHBoxLayout();
        QPushButton* open = addButton(buttonRow, sound, soundButtonCaption);
        buttonRow->addStretch();
        soundList->addLayout(buttonRow);
        // Started on its own with fixed arguments; no shell is involved.
        connect(open, &QPushButton::clicked, this,
                [command = *command] { QProcess::startDetached(command.front(), command.mid(1)); });
    }
    right->addWidget(sound);

    right->addWidget(label(page, portsText));
    auto* portsRow = new QHBoxLayout();
    QPushButton* savePorts = addButton(portsRow, page, savePortsCaption);
    portsRow->addStretch();
    right->addLayout(portsRow);
    auto* savedPorts = new QLabel(page);
    savedPorts->setWordWrap(true);
    right->addWidget(savedPorts);
    // The ports are saved at the click, without waiting for the sheet to be confirmed. The text
    // the model returns goes into the label, which is empty until then.
    connect(savePorts, &QPushButton::clicked, this,
            [this, savedPorts] { savedPorts->setText(shownText(m_model->saveOpenPorts())); });
    right->addStretch();
    return page;
}

QWidget* SetupSheetWindow::buildPermissionsPage()
{
    auto* page = new QWidget();
    page->setAccessibleName(literal(SetupSheetModel::pageCaptions[1]));
    permissions::PermissionsPageModel& model = m_model->permissions();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(pageMarginPx, pageMarginPx, pageMarginPx, pageMarginPx);

    auto* list = new QTreeWidget(page);
    list->setAccessibleName(QStringLiteral("Permission list"));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A row's position is used as the index of its entry in the model, both on selection and when
    // its text is refreshed. Sorting would break that match.
    list->setSortingEnabled(false);
    list->setHeaderLabels({literal(permissions::PermissionsPageModel::actionColumn),
                           literal(permissions::PermissionsPageModel::permissionColumn)});
    list->setFixedHeight(listHeightPx);
    for (std::size_t row = 0; row < model.entries().size(); ++row) {
        // An item created with the list as its parent appends itself to the list and is owned by
        // it, so the pointer need not be kept.
        new QTreeWidgetItem(list, {literal(model.actionText(row)), literal(model.permissionText(row))});
    }
    layout->addWidget(list);

    auto* group = new QGroupBox(page);
    auto* groupLayout = new QGridLayout(group);
    auto* modes = new QButtonGroup(group);
    constexpr PrivacyMode order[] = {PrivacyMode::AllowAll, PrivacyMode::AllowWithPassword,
                                     PrivacyMode::QueryMe, PrivacyMode::DoNotAllow};
    for (PrivacyMode mode : order) {
        auto* radio = new QRadioButton(literal(permissions::privacyModeCaption(mode)), group);
        radio->setAccessibleName(radio->text());
        // The mode's code serves as the button's id, and the handlers below cast an id straight
        // back to PrivacyMode. The codes must therefore equal the enum's values.
        modes->addButton(radio, permissions::code(mode));
        const int index = permissions::code(mode);
        // Fills the grid by columns: code 1 goes to row 1, column 0, and code 2 to row 0, column
        // 1. Codes 0 to 3 take up two rows, which leaves row 2 for the password.
        groupLayout->addWidget(radio, index % 2, index / 2);
    }
    auto* password = new QLineEdit(group);
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(QStringLiteral("Password"));
    password->setMaxLength(static_cast<int>(permissions::PermissionsPageModel::passwordCharsMax));
    groupLayout->addWidget(label(group, "Password"), 2, 0);
    groupLayout->addWidget(password, 2, 1);
    layout->addWidget(group);
    layout->addStretch();

    // Brings the box below the list up to date with the model's selected entry. It only reads the
    // model, so a handler must change the model before calling it.
    auto show = [group, modes, password, &model] {
        const QSignalBlocker quietPassword(password);
        if (!model.selected()) {
            group->setTitle(QString());
            return;
        }
        group->setTitle(shownText(model.groupLabel()));
        group->setAccessibleName(group->title());
        for (QAbstractButton* radio : modes->buttons()) {
            radio->setEnabled(model.radioEnabled(static_cast<PrivacyMode>(modes->id(radio))));
        }
        if (const auto mode = model.checkedMode()) {
            // Checking a button from code does not emit idClicked, so showing an entry's mode does
            // not come back as a choice made by the user.
            modes->button(permissions::code(*mode))->setChecked(true);
        }
        password->setText(shownText(model.passwordText()));
    };
    connect(list, &QTreeWidget::currentItemChanged, this, [list, show, &model](QTreeWidgetItem* item) {
        // The item is null when the list has no current row. That becomes -1 and then an empty
        // selection, on which show() clears the title and returns early.
        const int row = item != nullptr ? list->indexOfTopLevelItem(item) : -1;
        model.select(row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row)) : std::nullopt);
        show();
    });
    connect(modes, &QButtonGroup::idClicked, this, [list, &model](int id) {
        // The model changes first, because the row's "Permission" text is then read back from it.
        // Only column 1 is rewritten, as the action's name does not depend on the mode.
        model.chooseMode(static_cast<PrivacyMode>(id));
        if (const auto row = model.selected()) {
            list->topLevelItem(static_cast<int>(*row))->setText(1, literal(model.permissionText(*row)));
        }
    });
    connect(password, &QLineEdit::textEdited, this,
            [&model](const QString& text) { model.editPassword(typedText(text)); });
    // The handlers are connected by now, so making the first row current selects it in the model
    // and fills the box. In an empty list topLevelItem(0) is null and nothing is selected; the
    // call to show() below then leaves the box without a title.
    list->setCurrentItem(list->topLevelItem(0));
    show();
    // "Action" takes what "Permission" leaves.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->setColumnWidth(1, permissionColumnWidthPx);
    return page;
}

QWidget* SetupSheetWindow::buildUserPage()
{
    auto* page = new QWidget();
    page->setAccessibleName(literal(SetupSheetModel::pageCaptions[2]));
    SetupSheetModel::UserInfo& user = m_model->user();
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(pageMarginPx, pageMarginPx, pageMarginPx, pageMarginPx);
    // charsMax is passed on as the edit's limit in bytes, not characters: under UTF-8 an "é" uses
    // up two of them.
    const struct {
        const char* text;
        std::string* value;
        std::size_t charsMax;
    } lines[] = {
        {"Veskar nick", &user.nick, SetupSheetModel::nickCharsMax},
        {"Real Name", &user.realName, SetupSheetModel::userTextCharsMax},
        {"Company", &user.company, SetupSheetModel::userTextCharsMax},
        {"Web page", &user.webUrl, SetupSheetModel::userTextCharsMax},
        {"Email", &user.email, SetupSheetModel::userTextCharsMax},
        {"Phone", &user.phone, SetupSheetModel::userTextCharsMax},
    };
    int row = 0;
    for (const auto& line : lines) {
        grid->addWidget(label(page, line.text, Wrap::None), row, 0);
        grid->addWidget(lineEdit(page, line.text, *line.value, line.charsMax, lanEncoding(m_uses.program)),
                        row, 1);
        // The nick's note takes the row below its edit, so row advances twice here: the nick is in
        // row 0, its note in row 1 and "Real Name" in row 2.
        if (row == 0) {
            grid->addWidget(label(page, nickNote), row + 1, 1);
            ++row;
        }
        ++row;
    }
    grid->addWidget(label(page, "Contact address", Wrap::None), row, 0, Qt::AlignTop);
    grid->addWidget(longEdit(page, "Contact address", user.address, SetupSheetModel::longUserTextCharsMax,
                             lanEncoding(m_uses.program)),
                    row++, 1);
    grid->addWidget(label(page, "Notes", Wrap::None), row, 0, Qt::AlignTop);
    grid->addWidget(longEdit(page, "Notes", user.notes, SetupSheetModel::longUserTextCharsMax,
                             lanEncoding(m_uses.program)),
                    row++, 1);
    // By now row is 9, one past the notes. This empty row takes up the spare height, so the fields
    // stay together at the top.
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* SetupSheetWindow::buildAdvancedPage()
{
    auto* page = new QWidget();
    page->setAccessibleName(literal(SetupSheetModel::pageCaptions[3]));
    SetupSheetModel::Advanced& advanced = m_model->advanced();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(pageMarginPx, pageMarginPx, pageMarginPx, pageMarginPx);
    layout->addWidget(label(page, advancedWarning));
    checkBox(page, "Launch Veskar when you log in.", advanced.startAtLogOn, layout);
    // The three boxes whose values go into the text below. A braced list is evaluated from left to
    // right, so they also enter the layout in this order.
    const QCheckBox* ovixBoxes[] = {
        checkBox(page, "Allow incoming Ovix connections.", advanced.acceptOvix, layout),
        checkBox(page, "Allow free LAN access to incoming Ovix connections.", advanced.acceptOvixToLan,
                 layout),
        checkBox(page, "Allow incoming Ovix PROXY connections.", advanced.acceptOvixProxy, layout),
    };
    // Says, as the boxes change, whether the machine would serve Ovix to other networks.
    auto* ovixService = new QLabel(page);
    // By default QLabel guesses the format and could take the text for markup; this shows it as it
    // is.
    ovixService->setTextFormat(Qt::PlainText);
    ovixService->setWordWrap(true);
    layout->addWidget(ovixService);
    // The values are read through the reference at each call, and the relay's port is asked for
    // again too, so the text matches the state at that moment.
    auto showOvixService = [this, ovixService, &advanced] {
        ovixService->setText(QString::fromStdString(
            SetupSheetModel::ovixServiceText(advanced.acceptOvix, advanced.acceptOvixProxy,
                                             advanced.acceptOvixToLan, m_uses.program.relay().tcpPort())));
    };
    showOvixService();
    for (const QCheckBox* box : ovixBoxes) {
        // Connected after the handler inside checkBox(), so the changed value is already stored
        // when the text is made. With the label as context, the connection ends when the label is
        // destroyed.
        connect(box, &QCheckBox::toggled, ovixService, showOvixService);
    }
    checkBox(page, "Notify to LAN users that your machine has access to Internet.", advanced.internetAccess,
             layout);
    checkBox(page, "Enable Veskar messaging server on this machine.", advanced.delayedMsgServer, layout);
    auto* grid = new QGridLayout();
    const struct {
        const char* text;
        std::string* value;
        std::size_t charsMax;
    } edits[] = {
        {"Download files to folder", &advanced.downloadsDirectory, SetupSheetModel::pathCharsMax},
        {"Root folder for guests", &advanced.baseDirectory, SetupSheetModel::pathCharsMax},
        {"IP address for LAN", &advanced.localIp, SetupSheetModel::addressCharsMax},
    };
    int row = 0;
    for (const auto& edit : edits) {
        grid->addWidget(label(page, edit.text, Wrap::None), row, 0);
        grid->addWidget(lineEdit(page, edit.text, *edit.value, edit.charsMax, platform::TextEncoding::utf8()),
                        row, 1);
        ++row;
    }
    // The three edits fill rows 0 to 2, so the warning lands in row 3, right under the IP address
    // it speaks of.
    grid->addWidget(label(page, addressWarning), row, 1);
    ++row;
    // The LAN's text encoding; an Ovix network's is in its own menu.
    grid->addWidget(label(page, "Text encoding", Wrap::None), row, 0);
    // A choice goes into the model's working copy like any other field and takes no effect on the
    // network from here.
    QComboBox* encoding = setupfields::encodingChoice(page, "Text encoding", advanced.lanEncoding);
    grid->addWidget(encoding, row, 1);
    ++row;
    grid->addWidget(label(page, encodingNote), row, 1);
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

} // namespace veskar::ui
