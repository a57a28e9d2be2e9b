// The installed-programs picker over 2 000 programs: opening it (listing,
// table, first layout and paint) and one keystroke in its filter (the
// filter, the table rebuilt, the layout and paint that follow).

#include "base/profile.h"
#include "platform/macos.h"
#include "ui/dialogs/add/installed_apps_dialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <memory>

using namespace kestrune;

namespace {

constexpr int kPrograms = 2000;

class ListedPrograms final : public platform::MacIntegration
{
public:
    ListedPrograms()
    {
        for (int i = 0; i < kPrograms; ++i) {
            const QString name = QStringLiteral("Program %1 %2").arg(QChar(u'A' + i % 26)).arg(i);
            m_apps.append({name, QStringLiteral("/Applications/Suite %1/%2.app").arg(i % 40).arg(name)});
        }
    }
    QList<platform::ApplicationEntry> get_installed_applications(const platform::InstalledApplicationsOptions &) override
    {
        return m_apps;
    }
    QIcon get_icon_for_file(const QString &) override { return QIcon(); }

private:
    QList<platform::ApplicationEntry> m_apps;
};

void settle()
{
    QApplication::processEvents();
}

void BM_InstalledAppsPickerOpen(benchmark::State &state)
{
    const platform::ScopedProfile profile{platform::PlatformProfile::mac};
    auto win = std::make_shared<ListedPrograms>();
    for (auto _ : state) {
        auto dialog = std::make_unique<ui::dialogs::InstalledAppsDialog>(nullptr, QSet<QString>{QStringLiteral("x")},
                                                                         QSet<QString>{}, win);
        dialog->show();
        settle();
        state.PauseTiming();
        dialog.reset();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstalledAppsPickerOpen)->Unit(benchmark::kMillisecond);

void BM_InstalledAppsPickerKeystroke(benchmark::State &state)
{
    const platform::ScopedProfile profile{platform::PlatformProfile::mac};
    auto win = std::make_shared<ListedPrograms>();
    ui::dialogs::InstalledAppsDialog dialog(nullptr, {}, {}, win);
    dialog.show();
    settle();
    // One key typed, then taken back: a filter of a few hundred rows and
    // one of all of them, in turn.
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        dialog.search_input->setText(typed ? QStringLiteral("program c") : QStringLiteral("program "));
        settle();
    }
}
BENCHMARK(BM_InstalledAppsPickerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
