// Cost of recolouring a 5 KB style sheet: cold (every colour worked out
// afresh) and warm (every colour already in the mapped-colour cache), beside
// the cost of a theme that maps nothing.

#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QColor>
#include <QString>

#include <vector>

namespace styles = kestrune::ui::styles;

namespace {

QString hex(int k)
{
    // Distinct dark colours for distinct k (up to 48^3).
    return QString::asprintf("#%02X%02X%02X", k % 48, (k / 48) % 48, (k / 2304) % 48);
}

QString rgbText(int k)
{
    return QStringLiteral("rgba(%1, %2, %3, 0.45)").arg(k % 48).arg((k / 48) % 48).arg((k / 2304) % 48);
}

// About 5 KB of rules in the program's usual shape, with four dark colours
// per rule numbered from `first`, and light text colours that never change.
QString sheet(int first)
{
    QString text;
    int k = first;
    for (int rule = 0; text.size() < 5000; ++rule) {
        text += QStringLiteral("QFrame#card%1 {\n    background-color: %2;\n    border: 1px solid %3;\n"
                               "    color: #E5E7EB;\n    border-radius: 8px;\n}\n")
                    .arg(rule)
                    .arg(hex(k), rgbText(k + 1));
        text += QStringLiteral("QPushButton#button%1:hover {\n    background: qlineargradient(x1:0, y1:0, x2:0, "
                               "y2:1, stop:0 %2, stop:1 %3);\n    color: #FFFFFF;\n}\n")
                    .arg(rule)
                    .arg(hex(k + 2), hex(k + 3));
        k += 4;
    }
    return text;
}

constexpr int COLOURS_PER_SHEET = 4 * 17; // 17 rule pairs make 5 KB

// More sheets than the cache can hold colours for, visited in turn, so the
// least recently used colours are always the ones asked for next.
const std::vector<QString> &coldSheets()
{
    static const std::vector<QString> sheets = [] {
        std::vector<QString> all;
        const int count = static_cast<int>(2 * styles::MAP_RGBA_CACHE_CAPACITY / COLOURS_PER_SHEET) + 1;
        for (int i = 0; i < count; ++i)
            all.push_back(sheet(i * COLOURS_PER_SHEET));
        return all;
    }();
    return sheets;
}

void BM_theme_qss_5kb_cold(benchmark::State &state)
{
    const std::vector<QString> &sheets = coldSheets();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(styles::theme_qss(sheets[next], styles::MICA_DARK));
        next = (next + 1) % sheets.size();
    }
    state.counters["bytes"] = static_cast<double>(sheets.front().size());
}
BENCHMARK(BM_theme_qss_5kb_cold)->Unit(benchmark::kMicrosecond);

void BM_theme_qss_5kb_warm(benchmark::State &state)
{
    const QString text = sheet(0);
    styles::theme_qss(text, styles::OLED_BLACK);
    for (auto _ : state)
        benchmark::DoNotOptimize(styles::theme_qss(text, styles::OLED_BLACK));
}
BENCHMARK(BM_theme_qss_5kb_warm)->Unit(benchmark::kMicrosecond);

void BM_theme_qss_5kb_no_transform(benchmark::State &state)
{
    const QString text = sheet(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(styles::theme_qss(text, styles::ULTRA_GLASS));
}
BENCHMARK(BM_theme_qss_5kb_no_transform)->Unit(benchmark::kNanosecond);

void BM_theme_qcolor_warm(benchmark::State &state)
{
    const QColor colour(22, 27, 40, 234);
    for (auto _ : state)
        benchmark::DoNotOptimize(styles::theme_qcolor(colour, styles::FROSTED_SMOKE));
}
BENCHMARK(BM_theme_qcolor_warm)->Unit(benchmark::kNanosecond);

} // namespace
