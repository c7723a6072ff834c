/*
 * Creates the single QApplication before the first test and destroys it after the last.
 */
#include "ui/desktop/accessibility.h"

#include <QApplication>
#include <QFont>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

// Every widget test runs in one application on the offscreen platform, with one fixed font.
namespace {

class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Must come before the application is built, because Qt picks its platform then.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps referring to argc and argv, so they have to outlive this call.
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        veskar::ui::installAccessibility();
    }
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QApplication> m_application;
};

// GoogleTest takes ownership of the environment and deletes it.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
