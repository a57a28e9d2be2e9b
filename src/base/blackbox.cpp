#include "base/blackbox.h"

#include "base/config.h"
#include "base/plain_text.h"
#include "base/runtime.h"
#include "base/profile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::core {

namespace {

constexpr qsizetype CATEGORY_WIDTH = 7;

struct DevelopmentRoot
{
    std::mutex lock;
    bool overridden = false;
    std::optional<QString> root;
};

DevelopmentRoot &developmentRootSetting()
{
    static DevelopmentRoot setting;
    return setting;
}

// Local wall-clock time with milliseconds, truncated (never rounded up into
// the next second).
QString renderStamp(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(when.time_since_epoch());
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    const auto millis = (sinceEpoch - wholeSeconds).count();
    const std::time_t seconds = wholeSeconds.count();
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
    return QString::fromLatin1(text);
}

QString lineEnd()
{
    return platform::is_windows_profile() ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

QString eventLine(const QString &stamp, QStringView category, const QString &message,
                  std::initializer_list<BbField> fields)
{
    QString line;
    line.reserve(48 + message.size() + static_cast<qsizetype>(fields.size()) * 24);
    line += u'[';
    line += stamp;
    line += QLatin1String("] [");
    append_escaping_line_breaks(line, category);
    for (qsizetype pad = category.size(); pad < CATEGORY_WIDTH; ++pad)
        line += u' ';
    line += QLatin1String("] ");
    append_escaping_line_breaks(line, message);
    bool first = true;
    for (const BbField &field : fields) {
        line += first ? QLatin1String(" | ") : QLatin1String(" ");
        first = false;
        append_escaping_line_breaks(line, QString::fromUtf8(field.name));
        line += u'=';
        append_escaping_line_breaks(line, plain_text(field.value));
    }
    line += lineEnd();
    return line;
}

QString alarmLine(const QString &stamp, QStringView category, int count)
{
    QString line = u'[' + stamp + QLatin1String("] [ALERT] THRASHING DETECTED: ") + QString::number(count)
        + QLatin1String(" events/sec in [");
    append_escaping_line_breaks(line, category);
    line += QLatin1String("]!") + lineEnd();
    return line;
}

QString rotatedName(const QString &path)
{
    if (path.endsWith(QLatin1String(".log")))
        return path + QLatin1String(".1");
    return path + QLatin1String(".log.1");
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Rotates a full file, then appends. Any failure loses the line for this
// destination only.
void appendTo(const QString &path, const QByteArray &line)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info{};
    if (::stat(native.constData(), &info) == 0 && info.st_size >= BlackboxLogger::ROTATE_BYTES) {
        const QByteArray rotated = QFile::encodeName(rotatedName(path));
        if (::unlink(rotated.constData()) != 0 && errno != ENOENT)
            return;
        if (::rename(native.constData(), rotated.constData()) != 0)
            return;
    }
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, line);
    ::close(fd);
}

std::optional<QString> primaryDestination()
{
    try {
        return config::get_logs_dir() + QStringLiteral("/blackbox.log");
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> developmentDestination()
{
    if (runtime::is_frozen())
        return std::nullopt;
    const std::optional<QString> root = BlackboxLogger::development_root();
    if (!root)
        return std::nullopt;
    try {
        namespace fs = std::filesystem;
        const fs::path logs = fs::weakly_canonical(fs::path(root->toStdString())) / "logs";
        fs::create_directories(logs);
        return QString::fromStdString((logs / "blackbox.log").string());
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

void bb_log(QStringView category, const QString &message, std::initializer_list<BbField> fields) noexcept
{
    try {
        BlackboxLogger::get_instance().log(category, message, fields);
    } catch (...) {
        // The flight log must never disturb its callers.
    }
}

BlackboxLogger &BlackboxLogger::get_instance()
{
    // Leaked on purpose: it must outlive every thread that may still log
    // during shut-down.
    static BlackboxLogger *const logger = new BlackboxLogger();
    return *logger;
}

void BlackboxLogger::set_development_root(std::optional<QString> root)
{
    DevelopmentRoot &setting = developmentRootSetting();
    const std::lock_guard guard(setting.lock);
    setting.overridden = true;
    setting.root = std::move(root);
}

std::optional<QString> BlackboxLogger::development_root()
{
    DevelopmentRoot &setting = developmentRootSetting();
    const std::lock_guard guard(setting.lock);
    if (setting.overridden)
        return setting.root;
    return default_development_root();
}

std::optional<QString> BlackboxLogger::default_development_root()
{
    if (qEnvironmentVariableIsSet("KESTRUNE_DEVELOPMENT_LOG_ROOT")) {
        const QString root = qEnvironmentVariable("KESTRUNE_DEVELOPMENT_LOG_ROOT");
        if (root.isEmpty())
            return std::nullopt;
        return root;
    }
    return runtime::get_source_root();
}

BlackboxLogger::BlackboxLogger()
    : m_clock([] { return std::chrono::system_clock::now(); })
{
    init_log_destinations();
    m_last_rate_check = m_clock();
}

BlackboxLogger::BlackboxLogger(QStringList destinations, Clock clock)
    : m_log_file_paths(std::move(destinations))
    , m_clock(std::move(clock))
{
    m_last_rate_check = m_clock();
}

void BlackboxLogger::init_log_destinations()
{
    m_destinations_pending = true;
    destinations_locked();
}

void BlackboxLogger::restart_for_tests()
{
    const std::lock_guard guard(m_write_lock);
    m_log_file_paths.clear();
    m_destinations_pending = true;
    m_event_counts.clear();
    m_last_rate_check = m_clock();
}

const QStringList &BlackboxLogger::destinations_locked() const
{
    if (m_destinations_pending) {
        m_destinations_pending = false;
        if (const auto primary = primaryDestination())
            m_log_file_paths.append(*primary);
        if (const auto development = developmentDestination())
            m_log_file_paths.append(*development);
    }
    return m_log_file_paths;
}

void BlackboxLogger::log(QStringView category, const QString &message, std::initializer_list<BbField> fields)
{
    // Read before the lock: under contention a line may carry a slightly
    // earlier time than the one above it, which beats stalling the caller.
    const auto now = m_clock();
    const QString stamp = renderStamp(now);

    const std::lock_guard guard(m_write_lock);
    close_window_if_due(now, stamp);
    count(category);
    write_raw(eventLine(stamp, category, message, fields).toUtf8());
}

void BlackboxLogger::close_window_if_due(std::chrono::system_clock::time_point now, const QString &stamp)
{
    // A window is closed by the first event one second or more after it
    // began; a clock set back gives a negative span and keeps it open.
    if (now - m_last_rate_check < std::chrono::seconds(1))
        return;
    for (const auto &[category, events] : m_event_counts) {
        if (events >= THRASH_THRESHOLD)
            write_raw(alarmLine(stamp, category, events).toUtf8());
    }
    m_event_counts.clear();
    m_last_rate_check = now;
}

void BlackboxLogger::count(QStringView category)
{
    for (auto &[known, events] : m_event_counts) {
        if (known == category) {
            ++events;
            return;
        }
    }
    m_event_counts.emplace_back(category.toString(), 1);
}

void BlackboxLogger::write_raw(const QByteArray &line)
{
    for (const QString &path : destinations_locked())
        appendTo(path, line);
}

QStringList BlackboxLogger::get_log_paths() const
{
    const std::lock_guard guard(m_write_lock);
    return destinations_locked();
}

QStringList BlackboxLogger::get_recent_entries(int max_lines) const
{
    for (const QString &path : get_log_paths()) {
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(file.readAll());
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QStringList lines;
        qsizetype start = 0;
        while (start < text.size()) {
            const qsizetype end = text.indexOf(u'\n', start);
            const qsizetype stop = end < 0 ? text.size() : end + 1;
            lines.append(text.mid(start, stop - start));
            start = stop;
        }
        const qsizetype keep = std::max<qsizetype>(0, max_lines);
        if (lines.size() > keep)
            lines = lines.mid(lines.size() - keep);
        return lines;
    }
    return {};
}

} // namespace kestrune::core
