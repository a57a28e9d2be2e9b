// The dock: a refresh when nothing changed, a repaint that reuses the cached
// glass, a repaint after the backdrop was taken again over a wallpaper
// window, and showing a toast card.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/dock/dock.h"
#include "ui/glass/glass_backdrop.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

// A wallpaper window that the glass takes for the canvas by its class name.
namespace bench_dock {

// Paints one gradient into a pixmap at construction and hands that same pixmap to its own paint
// event and to the glass, so what is on screen and what the glass samples agree. The glass
// benchmarks show it before they build the dock, so a wallpaper window is already up when the dock
// first paints. Q_OBJECT puts the class name into the meta object, and because the class lives in
// a .cpp file, the moc include at the end is needed.
class KestruneCanvas : public QWidget, public ui::CanvasGlassSource
{
    Q_OBJECT

public:
    KestruneCanvas()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        // The geometry must come first: the pixmap and the gradient's end point both take their
        // size from the widget.
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        m_picture = QPixmap(size());
        QPainter painter(&m_picture);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0.0, QColor("#1E3A8A"));
        gradient.setColorAt(1.0, QColor("#F9A8D4"));
        painter.fillRect(m_picture.rect(), gradient);
    }

    const core::Workspace *glass_active_workspace() const override { return nullptr; }
    QPixmap glass_cached_pixmap() const override { return m_picture; }
    QString glass_cached_pixmap_path() const override { return QStringLiteral("/wallpaper.png"); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawPixmap(0, 0, m_picture); }

private:
    QPixmap m_picture;
};

} // namespace bench_dock

namespace {

// Each call opens a new file, kestrune1.db, then kestrune2.db, so no run sees rows from an earlier
// one. The static directory keeps the files until the program ends.
std::shared_ptr<core::DatabaseManager> five_workspaces()
{
    static QTemporaryDir dir;
    static int made = 0;
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune%1.db").arg(++made)));
    core::VirtualEngine engine(db);
    // Tops up whatever a new database already holds: starting from one workspace, it adds
    // "Workspace 1" to "Workspace 4".
    while (engine.list_workspaces().size() < 5)
        engine.create_workspace(QStringLiteral("Workspace %1").arg(engine.list_workspaces().size()));
    return db;
}

QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and DrawChildren alone leaves out the window
    // background, so unpainted areas would otherwise show garbage.
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void BM_DockRefreshUnchanged(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    ui::KestruneDock dock(five_workspaces());
    dock.show();
    for (auto _ : state)
        dock.refresh_dock();
}
BENCHMARK(BM_DockRefreshUnchanged)->Unit(benchmark::kMillisecond);

void BM_DockRepaintCachedGlass(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    bench_dock::KestruneCanvas canvas;
    canvas.show();
    ui::KestruneDock dock(five_workspaces());
    dock.show();
    // Untimed first paint, so that building the glass is not counted in the loop.
    benchmark::DoNotOptimize(render(dock));
    for (auto _ : state)
        benchmark::DoNotOptimize(render(dock));
}
BENCHMARK(BM_DockRepaintCachedGlass)->Unit(benchmark::kMillisecond);

// The glass taken again (as when the desktop comes back) and painted.
void BM_DockGlassRefreshAndPaint(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    bench_dock::KestruneCanvas canvas;
    canvas.show();
    ui::KestruneDock dock(five_workspaces());
    dock.show();
    bool visible = true;
    for (auto _ : state) {
        // Flipping first makes the calls run false, true, false, so each differs from the one
        // before; the reported time averages both directions.
        visible = !visible;
        dock.set_virtual_desktop_visibility(visible);
        benchmark::DoNotOptimize(render(dock));
    }
}
BENCHMARK(BM_DockGlassRefreshAndPaint)->Unit(benchmark::kMillisecond);

void BM_ToastShowMessage(benchmark::State &state)
{
    QWidget canvas;
    canvas.resize(1200, 800);
    canvas.show();
    // Declared after its parent, so it is destroyed first and the parent never tries to delete a
    // stack object.
    ui::desktop::KestruneToast toast(&canvas);
    const QList<ui::desktop::ToastAction> actions{{QStringLiteral("Open"), [] {}}, {QStringLiteral("Dismiss"), [] {}}};
    for (auto _ : state) {
        toast.show_toast(QStringLiteral("Report.docx was renamed"),
                         QStringLiteral("Kestrune followed the file to its new name."), {.actions = actions});
        benchmark::DoNotOptimize(render(toast));
    }
}
BENCHMARK(BM_ToastShowMessage)->Unit(benchmark::kMillisecond);

} // namespace

#include "bench_dock.moc"
