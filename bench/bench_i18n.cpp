// Costs of the per-text and per-event paths: a flight-log line (open,
// append, close under the lock) and a translation with Mac wording; and the
// read of a locale file as large as one may be, the worst a start meets.

#include "base/blackbox.h"
#include "core/text/i18n.h"
#include "core/text/locale_file.h"
#include "core/text/linux_wording.h"
#include "core/text/mac_wording.h"
#include "base/profile.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace core = kestrune::core;

namespace {

void BM_bb_log(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state)
        core::bb_log(core::BB_EVENT, QStringLiteral("Notice raised"), {{"id", ++n}, {"toast_closed", true}});
}
BENCHMARK(BM_bb_log)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_bb_log)->Threads(4)->Iterations(2500)->Unit(benchmark::kMicrosecond);

const QStringList &sampleTexts()
{
    static const QStringList texts = {
        QStringLiteral("Reveal in Windows Explorer"),
        QStringLiteral("Start Kestrune automatically when Windows starts"),
        QStringLiteral("Restart Kestrune (Ctrl+Shift+F5)"),
        QStringLiteral("Move the selected items to the Recycle Bin"),
        QStringLiteral("{count} items are missing from this workspace"),
        QStringLiteral("Open the settings window"),
    };
    return texts;
}

// 10 000 look-ups per iteration over a mix of present and absent keys.
void BM_translate_10k(benchmark::State &state)
{
    const kestrune::platform::ScopedProfile profile(state.range(0) ? kestrune::platform::PlatformProfile::mac
                                                                   : kestrune::platform::PlatformProfile::windows);
    core::get_i18n()->set_language(QStringLiteral("sv"), false);
    const QStringList keys = {QStringLiteral("common.cancel"), QStringLiteral("common.close"),
                              QStringLiteral("dock.exit"), QStringLiteral("sync.missing_msg"),
                              QStringLiteral("settings.general.start_with_windows"), QStringLiteral("common.warning")};
    const QStringList &texts = sampleTexts();
    const QVariantMap values{{QStringLiteral("count"), 3}};
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const int k = i % 6;
            benchmark::DoNotOptimize(core::t(keys[k], texts[k], k == 4 ? values : QVariantMap()));
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_translate_10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The Mac and the Linux wording run the same pass over their own tables.
template <QString (*Rewrite)(const QString &)>
void BM_rewrite_10k(benchmark::State &state)
{
    const QStringList &texts = sampleTexts();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(Rewrite(texts[i % texts.size()]));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
constexpr QString (*kMacify)(const QString &) = &core::macify;
constexpr QString (*kLinuxify)(const QString &) = &core::linuxify;
BENCHMARK(BM_rewrite_10k<kMacify>)->Name("BM_macify_10k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rewrite_10k<kLinuxify>)->Name("BM_linuxify_10k")->Unit(benchmark::kMillisecond);

// A locale file at the size cap: one object of some 80 000 short texts,
// or 100 000 levels of nesting.
void BM_locale_file_at_cap(benchmark::State &state)
{
    QByteArray bytes = R"({"dock": {"exit": "Avsluta"})";
    if (state.range(0) == 0) {
        for (int i = 0; bytes.size() < core::LOCALE_FILE_MAX_BYTES - 32; ++i)
            bytes += ",\"k" + QByteArray::number(i) + "\":\"t\"";
        bytes += '}';
    } else {
        bytes = "{" + QByteArray(R"("a": {)").repeated(100000) + R"("a": "deep")" + QByteArray(100000, '}')
                + R"(, "dock": {"exit": "Avsluta"}})";
    }
    QString error;
    for (auto _ : state) {
        auto texts = core::parse_locale_texts(bytes, error);
        benchmark::DoNotOptimize(texts);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_locale_file_at_cap)->ArgName("deep")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
