#pragma once

#include "app/setup_sheet_model.h"
#include "ui/widgets/program_dialog.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QCheckBox;
class QTabWidget;

namespace veskar::app {
class ConfigStore;
class Program;
} // namespace veskar::app

namespace veskar::ui {

// A colour swatch: filled with its colour, its frame sunken while it is pressed.
class ColorSwatch final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int widthPx = 40;
    static constexpr int heightPx = 22;

    ColorSwatch(core::ColorRef& color, QWidget* parent);
    core::ColorRef& color() const { return m_color; }
    QSize sizeHint() const override { return {widthPx, heightPx}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    core::ColorRef& m_color;
};

// The colour picker under a swatch: red, green and blue sliders that change the swatch's colour
// as they move. It closes itself when another window becomes active.
class ColorPicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 150;
    static constexpr int heightPx = 105;
    static constexpr int sliderLeftPx = 25;
    static constexpr int sliderRightPx = 135;
    static constexpr int sliderHeightPx = 15;
    static constexpr int markLeftPx = 9;
    static constexpr int componentMax = 255;
    static constexpr int pageStep = 10;
    static constexpr int tickStep = 16;

    ColorPicker(ColorSwatch& swatch, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "Veskar setup": the four pages of the setup sheet in tabs, "O&k", "&Cancel" and "&Help" below.
// It stays on top of other windows and is modeless; it works on its model's working copies.
class SetupSheetWindow final : public ProgramDialog {
    Q_OBJECT
public:
    static constexpr int buttonWidthPx = 95;
    static constexpr int buttonHeightPx = 28;
    static constexpr int buttonGapPx = 6;
    static constexpr int buttonRightPx = 10;
    static constexpr int buttonBottomPx = 8;

    struct Uses {
        app::Program& program;
        app::ConfigStore& store;
        // Opens a place of the user guide (app::help).
        std::function<void(std::string_view place)> openHelp;
        // The chat colours changed: every window paints again.
        std::function<void()> colorsChanged;
    };

    SetupSheetWindow(Uses uses, app::SetupSheetModel::Page start, QWidget* parent);
    ~SetupSheetWindow() override;

    app::SetupSheetModel& model() { return *m_model; }
    QTabWidget* tabs() const { return m_tabs; }
    void showPage(app::SetupSheetModel::Page page);
    // The picker open now, if any.
    ColorPicker* picker() const { return m_picker.data(); }
    void openPicker(ColorSwatch& swatch);

    // The desktop's sound settings this machine has: the program and its arguments (nothing: none
    // is known, and the sheet leaves the button out).
    static std::optional<QStringList> soundSettingsCommand();

private:
    QWidget* buildGeneralPage();
    QWidget* buildPermissionsPage();
    QWidget* buildUserPage();
    QWidget* buildAdvancedPage();
    void confirm();
    // "&Help": the guide's section about the page shown.
    void openHelp();
    // The page shown changed: F1 and "&Help" follow it.
    void pageShown(int index);

    Uses m_uses;
    std::unique_ptr<app::SetupSheetModel> m_model;
    QTabWidget* m_tabs = nullptr;
    QPointer<ColorPicker> m_picker;
};

} // namespace veskar::ui
