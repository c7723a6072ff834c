// A bare Qt Widgets window of the same Qt on the same platform plugin, the yardstick of the
// desktop front end's memory and start-up time (gui_bench.sh). With
// VESKAR_QUIT_AFTER_FIRST_FRAME set it prints when its first frame was drawn and ends. With
// --text it holds a line of text and an input line, so fonts are loaded as in any real window.

#include "ui/desktop/process_clock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class Window final : public QWidget {
public:
    explicit Window(bool quitAfter) : m_quitAfter(quitAfter) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_seen) {
            return;
        }
        m_seen = true;
        std::printf("first frame after %lld ms\n", static_cast<long long>(veskar::ui::msSinceProcessStart()));
        std::fflush(stdout);
        if (m_quitAfter) {
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }

private:
    bool m_quitAfter;
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const char* quit = std::getenv("VESKAR_QUIT_AFTER_FIRST_FRAME");
    Window window(quit != nullptr && *quit != '\0');
    window.setWindowTitle(QStringLiteral("bare"));
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--text")) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("A line of text, as any window has"), &window));
        layout->addWidget(new QLineEdit(&window));
    }
    window.resize(640, 470);
    window.show();
    return QApplication::exec();
}
