#include "app/startup.h"

#include "app/after_first_frame.h"
#include "app/cli.h"
#include "app/console.h"
#include "app/file_open_filter.h"
#include "app/single_instance.h"
#include "app/startup_warmup.h"
#include "base/atomic_file.h"
#include "base/blackbox.h"
#include "base/config.h"
#include "core/storage/database.h"
#include "core/sharing/factory_reset.h"
#include "core/wallpaper/screen_facts.h"
#include "core/update/update_download.h"
#include "platform/icon_sources.h"
#include "platform/linux/linux_icon_theme.h"
#include "base/profile.h"
#include "ui/attention_blink.h"
#include "ui/common.h"
#include "ui/icons/icons.h"
#include "ui/icons/icons_file_types.h"
#include "ui/mac_terminology.h"
#include "ui/prompts.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_spill.h"
#include "ui/desktop/dock/dock.h"
#include "ui/dialogs/update/update_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcStartup, "kestrune.app.startup")

namespace kestrune::app {

namespace {

QStringList arguments_of(int argc, char **argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// There is no AppKit to ask on this desktop, so there is no Dock icon to
// hide: the request changes nothing and says so.
bool no_activation_policy(bool)
{
    return false;
}

// Deferred tasks run from the event loop, which no exception may reach.
template<class F>
void run_guarded(const char *what, F &&work)
{
    try {
        work();
    } catch (const std::exception &error) {
        qCCritical(lcStartup) << what << "failed:" << error.what();
    }
}

} // namespace

namespace {

// The tray's update window over the canvas; a Store build's window gets the
// result the dock's silent Store check remembered.
QDialog *tray_update_dialog(QWidget *parent)
{
    std::optional<core::StoreUpdateCheckResult> remembered;
    if (auto *canvas = qobject_cast<ui::desktop::KestruneCanvas *>(parent); canvas && canvas->dock())
        remembered = ui::dialogs::store_result_of(canvas->dock()->_available_store_update());
    return ui::dialogs::create_update_dialog(parent, remembered);
}

} // namespace

StartupServices::StartupServices()
    : probe([](bool activate) { return check_already_running(QString(), activate); })
    , sleep([](std::chrono::milliseconds pause) { QThread::msleep(static_cast<unsigned long>(pause.count())); })
    , now([] { return Clock::now(); })
    , set_activation_policy(no_activation_policy)
    , apply_pending_factory_reset([] { return core::apply_pending_factory_reset(); })
{
    app_options.update_dialog = tray_update_dialog;
    app_options.defer_tray = true;
}

DockActions dock_actions_of(KestruneApp &app)
{
    DockActions actions;
    actions.available = [&app] { return app.dock() != nullptr; };
    actions.open_import = [&app](const QString &path) { app.open_workspace_import(path); };
    actions.open_presets = [&app] { app.open_workspace_presets(); };
    return actions;
}

std::optional<int> handle_command_line_step(const QStringList &args)
{
    return handle_cli_commands(args);
}

bool keeps_dock_icon(const std::optional<QString> &show_dock_icon)
{
    return show_dock_icon && *show_dock_icon == QLatin1String("1");
}

void apply_activation_policy(const StartupServices &services)
{
    std::optional<QString> value;
    if (qEnvironmentVariableIsSet(SHOW_DOCK_ICON_ENV))
        value = qEnvironmentVariable(SHOW_DOCK_ICON_ENV);
    // The result is not looked at: a refused policy leaves the icon shown.
    if (!keeps_dock_icon(value))
        services.set_activation_policy(true);
}

QList<std::pair<QString, QString>> font_substitutions(const QString &general_family)
{
    return {
        {QStringLiteral("Segoe UI"), general_family},
        {QStringLiteral("Segoe UI Variable"), general_family},
        {QStringLiteral("Segoe UI Semibold"), general_family},
        {QStringLiteral("Segoe UI Variable Display"), general_family},
        {QStringLiteral("Segoe UI Emoji"), QStringLiteral("Apple Color Emoji")},
        {QStringLiteral("Consolas"), QStringLiteral("Menlo")},
    };
}

void install_font_substitutions()
{
    // Style sheets name the Windows families; they resolve to the system's
    // own general font, read once before the first substitution.
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (const auto &[family, substitute] : font_substitutions(general))
        QFont::insertSubstitution(family, substitute);
}

// The platform object lives below the widgets; it draws file icons with the
// widget style's provider (by file type on the Linux desktop) and settings
// glyphs with the icon set. The icon theme is settled first, so the first
// icon drawn comes from it.
void install_platform_icon_sources()
{
    platform::linux_desktop::adopt_desktop_icon_theme();
    platform::set_file_icon_provider_factory([] { return std::make_unique<ui::FileTypeIconProvider>(); });
    platform::set_glyph_icon_provider([](const QString &name, const QString &color, int size) {
        return ui::render_svg_icon(name, color, size);
    });
}

void apply_application_settings(QApplication &app)
{
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QString::fromLatin1(config::APP_NAME));
    QApplication::setOrganizationName(QString::fromLatin1(config::APP_NAME));
    QApplication::setApplicationVersion(QString::fromLatin1(APP_VERSION));
    ui::ensure_messagebox_polish_installed();
    ui::install_modal_attention_filter();
    install_platform_icon_sources();
}

void apply_window_icon()
{
    if (QApplication::windowIcon().cacheKey() != ui::get_app_icon().cacheKey())
        QApplication::setWindowIcon(ui::get_app_icon());
}

void apply_application_style_sheet()
{
    if (qApp->styleSheet() != ui::FLUENT_TOOLTIP_STYLESHEET)
        qApp->setStyleSheet(ui::FLUENT_TOOLTIP_STYLESHEET);
}

bool another_instance_running(bool restarting, const StartupServices &services)
{
    if (!restarting)
        return services.probe(true);

    // The old instance is quitting; it is not told anything while it goes.
    const auto deadline = services.now() + RESTART_WAIT;
    bool running = services.probe(false);
    while (running && services.now() < deadline) {
        services.sleep(RESTART_PAUSE);
        running = services.probe(false);
    }
    return running ? services.probe(true) : false;
}

void report_another_instance()
{
    apply_window_icon();
    apply_application_style_sheet();
    print_console_line(QStringLiteral("Another instance of Kestrune is already running. Foregrounding."));
    ui::prompts().information(nullptr, QStringLiteral("Kestrune"),
                              QStringLiteral("Kestrune is already running.\n\n"
                                             "The active workspace has been brought to the foreground."));
}

void apply_factory_reset_step(const StartupServices &services)
{
    try {
        if (services.apply_pending_factory_reset())
            print_console_line(QStringLiteral("Factory reset applied: starting with default settings."));
    } catch (const std::exception &error) {
        // The old data stays; the program starts on it as usual.
        print_console_line(QStringLiteral("Factory reset failed: ") + QString::fromUtf8(error.what()));
    }
}

void sweep_cache_leftovers_step()
{
    try {
        const QString data = config::get_app_data_dir();
        const core::LeftoverSweep sweep = core::remove_cache_leftovers(data);
        if (sweep.files > 0)
            qCInfo(lcStartup) << "Removed" << sweep.files << "unfinished cache files," << sweep.bytes << "bytes";
        const core::LeftoverSweep updates = core::remove_update_leftovers(data);
        if (updates.files > 0)
            qCInfo(lcStartup) << "Removed" << updates.files << "unfinished update downloads," << updates.bytes << "bytes";
    } catch (const std::exception &error) {
        // The leftovers only take room; the start goes on without the sweep.
        qCWarning(lcStartup) << "Could not sweep the caches:" << error.what();
    }
    // Pictures a killed run left waiting on disk; no other instance runs now
    // to own them.
    ui::desktop::remove_spill_leftovers(ui::desktop::spill_parent());
}

std::shared_ptr<core::DatabaseManager> open_database_step()
{
    QString path;
    try {
        path = config::get_default_db_path();
        return std::make_shared<core::DatabaseManager>(path);
    } catch (const std::exception &error) {
        const QString message = QString::fromUtf8(error.what());
        // The logs folder may still be writable when the database is not:
        // keep a trace of why this start ended.
        qCCritical(lcStartup).noquote() << "Failed to open workspace database" << path << ":" << message;
        core::bb_log(core::BB_ERROR, QStringLiteral("Workspace database could not be opened"),
                     {{"path", path}, {"error", message}});
        print_console_line(QStringLiteral("Failed to open workspace database '%1': %2").arg(path, message));
        apply_window_icon();
        apply_application_style_sheet();
        ui::prompts().critical(nullptr, QStringLiteral("Kestrune \u2014 Database Error"),
                               QStringLiteral("Kestrune could not open its workspace database:\n\n%1\n\nError: %2\n\n"
                                              "Check file permissions or restore a backup before restarting.")
                                   .arg(path, message));
        return nullptr;
    }
}

void report_startup_failure(const QString &message)
{
    qCCritical(lcStartup).noquote() << "Start-up failed:" << message;
    core::bb_log(core::BB_ERROR, QStringLiteral("Start-up failed"), {{"error", message}});
    print_console_line(QStringLiteral("Start-up failed: ") + message);
    apply_window_icon();
    apply_application_style_sheet();
    ui::prompts().critical(nullptr, QStringLiteral("Kestrune \u2014 Start-up Error"),
                           QStringLiteral("Kestrune could not start:\n\n%1").arg(message));
}

QString flight_log_line(const QStringList &paths)
{
    QStringList quoted;
    for (const QString &path : paths)
        quoted << QLatin1Char('\'') + path + QLatin1Char('\'');
    return QStringLiteral("[Kestrune Blackbox] Recording flight log at: [") + quoted.join(QStringLiteral(", "))
           + QLatin1Char(']');
}

void record_start()
{
    print_raw_line(flight_log_line(core::BlackboxLogger::get_instance().get_log_paths()));
    core::bb_log(core::BB_EVENT, QStringLiteral("Kestrune application initialized"),
                 {{"version", QString::fromLatin1(APP_VERSION)}});
}

namespace {

// Counts the desktop items of every workspace; the chooser is offered only
// on data without any.
qint64 count_desktop_items(core::DatabaseManager &db)
{
    return db.transaction([](core::Connection &conn) {
        const auto row = conn.query_one(QStringLiteral("SELECT COUNT(*) as cnt FROM workspace_desktop_items"));
        return row ? row->value(u"cnt").toLongLong() : 0;
    });
}

FirstAction first_run_check(core::DatabaseManager &db, const DockActions &dock, QObject *context)
{
    const QString setting = QString::fromLatin1(PRESETS_CONFIGURED_SETTING);
    if (db.get_setting(setting, QString()).value_or(QString()) == QLatin1String("true"))
        return FirstAction::Nothing;
    if (!dock.available())
        return FirstAction::Nothing;

    if (count_desktop_items(db) == 0) {
        // The chooser writes the setting itself when the user decides.
        QTimer::singleShot(PRESETS_DELAY_MS, context, [open = dock.open_presets] {
            run_guarded("Opening the workspace presets", open);
        });
        return FirstAction::PresetsChooser;
    }
    db.set_setting(setting, QStringLiteral("true"));
    return FirstAction::MarkedConfigured;
}

} // namespace

FirstAction schedule_first_action(const QStringList &args, core::DatabaseManager &db, const DockActions &dock,
                                  QObject *context)
{
    if (const std::optional<QString> file = find_cli_kestrune_file(args); file && dock.available()) {
        QTimer::singleShot(IMPORT_DELAY_MS, context, [open = dock.open_import, path = *file] {
            run_guarded("Opening the workspace import", [&] { open(path); });
        });
        return FirstAction::ImportFile;
    }
    try {
        return first_run_check(db, dock, context);
    } catch (const std::exception &error) {
        // The chooser is a convenience; a database that refuses the check
        // must not stop the program from coming up. The next start asks again.
        qCWarning(lcStartup) << "First-run check failed:" << error.what();
        return FirstAction::Nothing;
    }
}

OpenShared make_open_shared(const DockActions &dock, QObject *context)
{
    return [open = dock.open_import, context = QPointer<QObject>(context)](const QString &path) {
        if (!context)
            return;
        QTimer::singleShot(IMPORT_DELAY_MS, context.data(), [open, path] {
            run_guarded("Opening the workspace import", [&] { open(path); });
        });
    };
}

void start_file_open_handler(MacFileOpenFilter &filter, const OpenShared &open_shared)
{
    filter.handler = open_shared;
    const QStringList waiting = std::exchange(filter.pending, QStringList());
    for (const QString &path : waiting)
        open_shared(path);
}

namespace {

// Sets the application's style sheet once the start is over: a second after
// the desktop's first paint, or at once when a tooltip is asked for first,
// before its label is made. The sheet styles tooltips and boxes only, none
// of which the first screen shows; set before the canvas was built it sent
// each of the desktop's widgets through the style-sheet style as it was made
// and polished (about 60 ms of the start with 500 icons), and set right
// after the first paint its pass over every widget (40 ms) held back what
// the event loop owed the screen then. Boxes carry the same rules on their
// own (ui::polish_message_box), so one shown before looks the same.
class StyleSheetAfterStart final : public QObject
{
public:
    static constexpr int QUIET_MS = 1000;
    static constexpr int FALLBACK_MS = 3000; // a desktop not painted by then

    explicit StyleSheetAfterStart(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(FALLBACK_MS, this, [this] { apply_once(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            apply_once();
        } else if (event->type() == QEvent::Paint && watched == m_window && !m_painted) {
            m_painted = true;
            QTimer::singleShot(QUIET_MS, this, [this] { apply_once(); });
        }
        return false;
    }

private:
    void apply_once()
    {
        if (m_applied)
            return;
        m_applied = true;
        qApp->removeEventFilter(this);
        run_guarded("Setting the application style sheet", apply_application_style_sheet);
        deleteLater();
    }

    QWidget *m_window;
    bool m_painted = false;
    bool m_applied = false;
};

// Everything from the Qt application's set-up to the end of its event loop.
// An error that escapes a step here is a failed start, reported by run().
int start_and_run(QApplication &app, const QStringList &args, const StartupServices &services)
{
    // Worker threads read the screens from a snapshot the GUI thread keeps.
    core::ScreenFactsWatcher::install();

    if (platform::takes_mac_branch())
        apply_activation_policy(services);

    // Installed first, so that a file opened while the program is still
    // starting is held rather than lost.
    const auto file_open_filter = std::make_unique<MacFileOpenFilter>();
    app.installEventFilter(file_open_filter.get());
    ui::install_mac_terminology(&app);
    install_font_substitutions();
    // From here the font database and the picture readers fill on a worker
    // while this thread goes on; the window icon, the first picture read, is
    // set once the database is open, just before the first window is made.
    const StartupWarmup warmup;
    apply_application_settings(app);

    if (another_instance_running(args.contains(QLatin1String(RESTART_ARGUMENT)), services)) {
        report_another_instance();
        return 0;
    }
    // A live process holds the channel's lock but took no request: a second
    // full instance would write the same database, so this launch ends.
    if (channel_lock_held(services.app_options.ipc_name)) {
        constexpr int INSTANCE_NOT_ANSWERING_STATUS = 3;
        print_console_line(QStringLiteral("Kestrune is already running but does not answer. "
                                          "End the running instance or try again."));
        return INSTANCE_NOT_ANSWERING_STATUS;
    }

    apply_factory_reset_step(services);
    sweep_cache_leftovers_step();

    const std::shared_ptr<core::DatabaseManager> db = open_database_step();
    if (!db)
        return DATABASE_FAILURE_STATUS;

    record_start();

    apply_window_icon();
    KestruneApp kestrune(db, services.app_options);
    // Another launch took the lock between the check above and the
    // application's channel: that one is the instance; this one brings it
    // forward and ends before showing a window.
    if (!kestrune.ipc_server()->is_listening() && channel_lock_held(services.app_options.ipc_name)) {
        print_console_line(QStringLiteral("Another instance of Kestrune started at the same time. Ending this one."));
        services.probe(true);
        return 0;
    }
    // The first frame shows the wallpaper, the dock and the icons; the tray
    // follows it. Nothing asks for the tray icon before it exists: its
    // clicks come from its own window, and the file changes its messages
    // tell of come from the target watcher, which starts long after.
    if (services.app_options.defer_tray)
        new AfterFirstFrame(kestrune.canvas(), [&kestrune] { kestrune._setup_tray_icon(); });
    kestrune.show();
    new StyleSheetAfterStart(kestrune.canvas());

    const DockActions dock = dock_actions_of(kestrune);
    schedule_first_action(args, *db, dock, &kestrune);
    start_file_open_handler(*file_open_filter, make_open_shared(dock, &kestrune));

    const int status = QApplication::exec();
    app.removeEventFilter(file_open_filter.get());
    return status;
}

} // namespace

int run(int &argc, char **argv, StartupServices services)
{
    const QStringList args = arguments_of(argc, argv);
    // One-off jobs end the launch before any window exists.
    if (const std::optional<int> status = handle_command_line_step(args))
        return *status;

    std::unique_ptr<QApplication> owned;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) {
        owned = std::make_unique<QApplication>(argc, argv);
        app = owned.get();
    }
    try {
        return start_and_run(*app, args, services);
    } catch (const std::exception &error) {
        // The windows of the failed start are gone by now; the box stands
        // alone, as the database failure's does.
        report_startup_failure(QString::fromUtf8(error.what()));
        return STARTUP_FAILURE_STATUS;
    } catch (...) {
        report_startup_failure(QStringLiteral("unknown error"));
        return STARTUP_FAILURE_STATUS;
    }
}

} // namespace kestrune::app
