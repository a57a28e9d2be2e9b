// The yardstick of the first-frame benchmark: the least a Qt Widgets
// program does to put one full-screen window on the screen. It shows one
// QWidget full screen, fills it with one colour and, once that first paint
// has gone to the window system, prints "first paint" with the monotonic
// clock's milliseconds. Built with the same compiler and Qt as the program,
// linked against Qt Widgets only.

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

class BareWindow final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter(this).fillRect(event->rect(), QColor(0x20, 0x40, 0x60));
        if (m_painted)
            return;
        m_painted = true;
        // The backing store is flushed once this paint returns.
        QTimer::singleShot(0, [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("first paint %lld\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
            std::fflush(stdout);
        });
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.showFullScreen();
    return QApplication::exec();
}
