#pragma once

// The flight log: an always-on trace of what the windows and background
// services do, kept apart from the module loggers in its own file
// `blackbox.log` in the logs folder. Every line carries a millisecond time
// stamp, a category column and free name=value extras; the file rotates by
// size and a flooding category raises an alarm line.
//
// Writers call bb_log(), which never fails and may be called from any thread.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kestrune::core {

inline constexpr QStringView BB_ZORDER{u"ZORDER"};
inline constexpr QStringView BB_HOOK{u"HOOK"};
inline constexpr QStringView BB_WIND{u"WIN_D"};
inline constexpr QStringView BB_CANVAS{u"CANVAS"};
inline constexpr QStringView BB_DOCK{u"DOCK"};
inline constexpr QStringView BB_FOCUS{u"FOCUS"};
inline constexpr QStringView BB_EVENT{u"EVENT"};
inline constexpr QStringView BB_ERROR{u"ERROR"};
inline constexpr QStringView BB_ALERT{u"ALERT"};

// One name=value extra of a flight-log line. An empty QVariant stands for
// the absent value and is written as "None".
struct BbField
{
    const char *name;
    QVariant value;
};

// Writes one event through the process-wide logger. Never throws and never
// reports its own failures.
void bb_log(QStringView category, const QString &message, std::initializer_list<BbField> fields = {}) noexcept;

class BlackboxLogger
{
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Size from which a log file is rotated before the next line.
    static constexpr qint64 ROTATE_BYTES = 2 * 1024 * 1024;
    // Events of one category within one counting window that raise the alarm.
    static constexpr int THRASH_THRESHOLD = 30;

    // The process-wide logger, created on first use and never destroyed, so
    // threads still logging while the process exits find it alive.
    static BlackboxLogger &get_instance();
    static BlackboxLogger &instance() { return get_instance(); }

    // Where a development run keeps its second copy: `<root>/logs/blackbox.log`.
    // Defaults to default_development_root(). Read when a logger is built,
    // so the test and benchmark mains redirect it before anything logs,
    // which keeps them from writing into the source tree.
    static void set_development_root(std::optional<QString> root);
    static std::optional<QString> development_root();
    // KESTRUNE_DEVELOPMENT_LOG_ROOT when it is set (empty: no copy at all),
    // else the source tree. The variable lets a harness that starts the
    // program keep its copy out of the checkout; the program inherits it.
    static std::optional<QString> default_development_root();

    // The program's logger: `blackbox.log` in the logs folder, plus the
    // development copy in a development run.
    BlackboxLogger();
    // A logger writing to exactly these files, with its own clock (tests).
    BlackboxLogger(QStringList destinations, Clock clock);

    BlackboxLogger(const BlackboxLogger &) = delete;
    BlackboxLogger &operator=(const BlackboxLogger &) = delete;

    void log(QStringView category, const QString &message, std::initializer_list<BbField> fields = {});

    QStringList get_log_paths() const;

    // The last `max_lines` lines (each with its line feed) of the first
    // destination file that exists; an empty list when none can be read.
    QStringList get_recent_entries(int max_lines = 100) const;

    // Test hook: forgets the event counts and reads the destinations again
    // on the next use (not at once: that would make the data folder), so the
    // process-wide logger follows a test case's own data folder.
    void restart_for_tests();

private:
    void init_log_destinations();
    const QStringList &destinations_locked() const;
    void write_raw(const QByteArray &line);
    void close_window_if_due(std::chrono::system_clock::time_point now, const QString &stamp);
    void count(QStringView category);

    mutable std::mutex m_write_lock;
    mutable QStringList m_log_file_paths;
    mutable bool m_destinations_pending = false;
    std::vector<std::pair<QString, int>> m_event_counts; // first-counted order
    std::chrono::system_clock::time_point m_last_rate_check;
    Clock m_clock;
};

} // namespace kestrune::core
