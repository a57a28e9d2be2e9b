// The second yardstick of the first-frame benchmark: the least work the
// program's first screen itself asks for, done as directly as Qt allows and
// with nothing else: the wallpaper named on the command line decoded to the
// screen's size on a worker, the themed icon of a text file, the items of
// the benchmark's workspace (a column of eight every 112 pixels) each with
// its caption, and a small frameless window at the top with a line of text
// standing for the dock. No database, no settings, no instance check.
// Against the bare window it tells what the screen's content costs; against
// the program, what the program adds to it.

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <future>

namespace {

constexpr int kColumns = 18;
constexpr int kRows = 8;

class Desktop final : public QWidget
{
public:
    Desktop(QImage wallpaper, QPixmap icon)
        : m_wallpaper(std::move(wallpaper))
        , m_icon(std::move(icon))
    {
        setWindowFlags(Qt::FramelessWindowHint);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), m_wallpaper);
        painter.setPen(Qt::white);
        for (int index = 0; index < kColumns * kRows; ++index) {
            const QPoint cell(40 + 112 * (index / kRows), 80 + 116 * (index % kRows));
            painter.drawPixmap(cell + QPoint(24, 0), m_icon);
            painter.drawText(QRect(cell + QPoint(0, 52), QSize(96, 40)), Qt::AlignHCenter | Qt::TextWordWrap,
                             QStringLiteral("Document %1.txt").arg(index));
        }
    }

private:
    QImage m_wallpaper;
    QPixmap m_icon;
};

class Dock final : public QWidget
{
public:
    Dock()
    {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 34, 53, 230));
        painter.drawRoundedRect(rect(), 14, 14);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Work    Personal    Gaming    Design"));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString wallpaper = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    auto decoded = std::async(std::launch::async, [wallpaper, screen] {
        QImageReader reader(wallpaper);
        reader.setScaledSize(screen);
        return reader.read();
    });
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    QPixmap icon = QIcon::fromTheme(QStringLiteral("text-x-generic")).pixmap(48);
    Desktop desktop(decoded.get(), std::move(icon));
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
    Dock dock;
    dock.setGeometry(screen.width() / 2 - 220, 8, 440, 56);
    dock.show();
    return QApplication::exec();
}
