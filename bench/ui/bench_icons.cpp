// The icon set: drawing all 66 glyphs at three sizes with empty caches
// (every call parses and paints), and again from warm caches (every call is
// a look-up), for pixmaps and icons.

#include "ui/icons/icons.h"

#include <benchmark/benchmark.h>

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string_view>

using namespace kestrune::ui;

namespace {

constexpr int kSizes[] = {16, 24, 48};

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QStringList &allKeys()
{
    static const QStringList keys = [] {
        QStringList built;
        for (const SvgGlyph &glyph : SVG_PATHS)
            built << qs(glyph.key);
        return built;
    }();
    return keys;
}

// One pass over the whole set at every size: pixmaps at `ratio`, or icons
// when `icons` is set.
void renderAll(const QString &color, double ratio, bool icons)
{
    for (const QString &key : allKeys()) {
        for (const int size : kSizes) {
            if (icons)
                benchmark::DoNotOptimize(render_svg_icon(key, color, size));
            else
                benchmark::DoNotOptimize(render_svg_pixmap(key, color, size, ratio));
        }
    }
}

void runCold(benchmark::State &state, const QString &color, double ratio, bool icons)
{
    for (auto _ : state) {
        state.PauseTiming();
        _reset_icon_caches();
        state.ResumeTiming();
        renderAll(color, ratio, icons);
    }
    state.SetItemsProcessed(state.iterations() * allKeys().size() * std::size(kSizes));
}

void runWarm(benchmark::State &state, const QString &color, double ratio, bool icons)
{
    _reset_icon_caches();
    renderAll(color, ratio, icons);
    for (auto _ : state)
        renderAll(color, ratio, icons);
    state.SetItemsProcessed(state.iterations() * allKeys().size() * std::size(kSizes));
}

void BM_IconPixmapsCold(benchmark::State &state)
{
    runCold(state, QStringLiteral("#60A5FA"), 1.0, false);
}
BENCHMARK(BM_IconPixmapsCold)->Unit(benchmark::kMillisecond);

void BM_IconPixmapsWarm(benchmark::State &state)
{
    runWarm(state, QStringLiteral("#60A5FA"), 1.0, false);
}
BENCHMARK(BM_IconPixmapsWarm)->Unit(benchmark::kMicrosecond);

void BM_IconPixmapsHiDpiCold(benchmark::State &state)
{
    runCold(state, QStringLiteral("#F3F4F6"), 2.0, false);
}
BENCHMARK(BM_IconPixmapsHiDpiCold)->Unit(benchmark::kMillisecond);

void BM_IconsCold(benchmark::State &state)
{
    runCold(state, QStringLiteral("#FFFFFF"), 1.0, true);
}
BENCHMARK(BM_IconsCold)->Unit(benchmark::kMillisecond);

void BM_IconsWarm(benchmark::State &state)
{
    runWarm(state, QStringLiteral("#FFFFFF"), 1.0, true);
}
BENCHMARK(BM_IconsWarm)->Unit(benchmark::kMicrosecond);

// Stored values from earlier versions go through the legacy table on every
// call, warm or not.
void BM_MapLegacyValues(benchmark::State &state)
{
    QStringList values;
    for (const LegacyIconValue &entry : LEGACY_EMOJI_MAP)
        values << qs(entry.value);
    values << QStringLiteral("  Work ") << QStringLiteral("refresh");
    for (auto _ : state) {
        for (const QString &value : values)
            benchmark::DoNotOptimize(map_icon_key(value));
    }
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_MapLegacyValues);

void BM_MonogramCold(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        _reset_monogram_cache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(get_kestrune_monogram_pixmap(24, 2.0));
    }
}
BENCHMARK(BM_MonogramCold)->Unit(benchmark::kMicrosecond);

} // namespace
