/*
 * Turns an entry's raw values into the texts shown for its size, type and modification time, and
 * words the status line. Both public type functions share one template and differ only in how they
 * recognise a folder: one looks at the disk, the other goes by the extension text. The table item
 * defined here keeps a number beside its text, so that such formatted columns can sort by value.
 */
#include "ui/dialogs/folder_window/folder_format.h"

#include "base/textnum.h"
#include "platform/paths.h"
#include "ui/dialogs/folder_window/folder_window.h"

#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace kestrune::ui::dialogs {

namespace {

// Keys are lower-case and have no dot, so a caller must bring the extension into that form first.
// The table is built on the first call, which C++ makes thread-safe for a local static, and is
// only read afterwards.
const QHash<QString, QString> &known_type_names()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("pdf"), QStringLiteral("PDF Document")},
        {QStringLiteral("docx"), QStringLiteral("Word Document")},
        {QStringLiteral("doc"), QStringLiteral("Word Document")},
        {QStringLiteral("xlsx"), QStringLiteral("Excel Spreadsheet")},
        {QStringLiteral("xls"), QStringLiteral("Excel Spreadsheet")},
        {QStringLiteral("csv"), QStringLiteral("CSV Data File")},
        {QStringLiteral("pptx"), QStringLiteral("PowerPoint Presentation")},
        {QStringLiteral("ppt"), QStringLiteral("PowerPoint Presentation")},
        {QStringLiteral("txt"), QStringLiteral("Text Document")},
        {QStringLiteral("md"), QStringLiteral("Markdown Document")},
        {QStringLiteral("png"), QStringLiteral("PNG Image")},
        {QStringLiteral("jpg"), QStringLiteral("JPEG Image")},
        {QStringLiteral("jpeg"), QStringLiteral("JPEG Image")},
        {QStringLiteral("gif"), QStringLiteral("GIF Image")},
        {QStringLiteral("webp"), QStringLiteral("WebP Image")},
        {QStringLiteral("bmp"), QStringLiteral("Bitmap Image")},
        {QStringLiteral("svg"), QStringLiteral("Vector Graphic")},
        {QStringLiteral("mp4"), QStringLiteral("MP4 Video")},
        {QStringLiteral("mkv"), QStringLiteral("MKV Video")},
        {QStringLiteral("mov"), QStringLiteral("QuickTime Video")},
        {QStringLiteral("avi"), QStringLiteral("AVI Video")},
        {QStringLiteral("mp3"), QStringLiteral("MP3 Audio")},
        {QStringLiteral("wav"), QStringLiteral("Waveform Audio")},
        {QStringLiteral("flac"), QStringLiteral("FLAC Audio")},
        {QStringLiteral("zip"), QStringLiteral("ZIP Archive")},
        {QStringLiteral("rar"), QStringLiteral("RAR Archive")},
        {QStringLiteral("7z"), QStringLiteral("7-Zip Archive")},
        {QStringLiteral("tar"), QStringLiteral("TAR Archive")},
        {QStringLiteral("gz"), QStringLiteral("GZip Archive")},
        {QStringLiteral("exe"), QStringLiteral("Application")},
        {QStringLiteral("app"), QStringLiteral("Application")},
        {QStringLiteral("bat"), QStringLiteral("Windows Batch Script")},
        {QStringLiteral("cmd"), QStringLiteral("Command Script")},
        {QStringLiteral("lnk"), QStringLiteral("Shortcut")},
        {QStringLiteral("url"), QStringLiteral("Website Shortcut")},
        {QStringLiteral("webloc"), QStringLiteral("Website Shortcut")},
        {QStringLiteral("py"), QStringLiteral("Python Script")},
        {QStringLiteral("js"), QStringLiteral("JavaScript File")},
        {QStringLiteral("ts"), QStringLiteral("TypeScript File")},
        {QStringLiteral("html"), QStringLiteral("HTML Document")},
        {QStringLiteral("css"), QStringLiteral("CSS Stylesheet")},
        {QStringLiteral("json"), QStringLiteral("JSON File")},
        {QStringLiteral("xml"), QStringLiteral("XML File")},
        {QStringLiteral("sql"), QStringLiteral("SQL Database File")},
    };
    return names;
}

// The suffix of the last path component from its last dot, lower-cased;
// empty for a name that only begins with a dot.
QString last_component_suffix(const QString &path)
{
    // Either slash ends a component. With neither, both searches give -1 and the whole text is
    // taken. For "C:\Tools\My.App" the cut is 8, the last component "My.App" and the result
    // ".app".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString last = path.mid(cut + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // -1 means no dot, 0 a name such as ".app" that only begins with one.
    if (dot <= 0)
        return QString();
    return last.mid(dot).toLower();
}

} // namespace

// Units step by 1024: 1023 gives "1023 B", 1536 gives "1.5 KB" and 1048576 gives "1.0 MB". Folders
// and web addresses get a dash, whatever size is passed.
QString format_file_size(qint64 size_bytes, bool is_folder_or_web)
{
    if (is_folder_or_web)
        return QStringLiteral("\u2014");
    if (size_bytes < 1024)
        return QString::number(size_bytes) + QStringLiteral(" B");
    const double bytes = double(size_bytes);
    if (size_bytes < 1048576)
        return textnum::format_fixed(bytes / 1024.0, 1) + QStringLiteral(" KB");
    if (size_bytes < 1073741824)
        return textnum::format_fixed(bytes / 1048576.0, 1) + QStringLiteral(" MB");
    // Gigabytes get two decimals, as a tenth of one is already over 100 MB: 1610612736 gives "1.50
    // GB".
    return textnum::format_fixed(bytes / 1073741824.0, 2) + QStringLiteral(" GB");
}

namespace {

// The type name, with whether the target is a folder asked of `is_folder`
// once the texts alone did not tell.
template<class IsFolder>
QString file_type_of(const QString &extension, const QString &original_path, IsFolder &&is_folder)
{
    // Extensions may come with or without a dot and in any case: ".PDF" and "pdf" both become
    // "pdf", the form the table's keys have.
    QString ext = extension.toLower();
    while (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    // The order of these tests matters. Web addresses, and the Store and shell targets after them,
    // are settled before is_folder runs, so they are never looked up on the disk as paths.
    if (_is_web_url(original_path) || ext == QLatin1String("url") || ext == QLatin1String("webloc"))
        return QStringLiteral("Website Shortcut");
    if (platform::paths::is_store_app_target(original_path) || platform::paths::is_virtual_shell_target(original_path))
        return QStringLiteral("Application");
    // Tested ahead of the folder question because a macOS application bundle is a directory and
    // would otherwise be called a folder.
    if (last_component_suffix(original_path) == QLatin1String(".app") || ext == QLatin1String("app"))
        return QStringLiteral("Application");
    // Asked before the table is searched, so a directory named "notes.txt" is a folder and not a
    // text document.
    if (is_folder(ext))
        return QStringLiteral("Folder");
    const auto known = known_type_names().constFind(ext);
    if (known != known_type_names().constEnd())
        return *known;
    // An extension outside the table names itself: "xyz" gives "XYZ File".
    return ext.isEmpty() ? QStringLiteral("File") : ext.toUpper() + QStringLiteral(" File");
}

} // namespace

// Can block on a slow disk, since QFileInfo asks the file system. A symbolic link to a directory
// counts as a folder.
QString format_file_type(const QString &extension, const QString &original_path)
{
    return file_type_of(extension, original_path,
                        [&](const QString &) { return !original_path.isEmpty() && QFileInfo(original_path).isDir(); });
}

// Never touches the disk: only the stored extension "folder", in any case and with or without
// leading dots, marks a folder here.
QString format_file_type_unchecked(const QString &extension, const QString &original_path)
{
    return file_type_of(extension, original_path, [](const QString &ext) { return ext == QLatin1String("folder"); });
}

QString format_mtime(double mtime)
{
    // NaN needs its own test because every ordered comparison with it is false. Zero and negative
    // times count as unknown.
    if (std::isnan(mtime) || mtime <= 0.0)
        return QStringLiteral("-");
    // Past year 9999 the four-digit form has no meaning, and far beyond it
    // the milliseconds no longer fit.
    constexpr double kLastSecond = 253402300799.0; // 9999-12-31 23:59:59 UTC
    // This bound also keeps the cast below in range, as converting a double that does not fit the
    // integer type is undefined.
    if (!std::isfinite(mtime) || mtime > kLastSecond)
        return QStringLiteral("-");
    // Asked for every row of a load: the C library's conversion, without
    // the date object's own time-zone work around it (it reads the zone
    // file again on every call). The zone is the one the C library holds,
    // which Qt's own date code refreshes whenever it converts a local time.
    const auto seconds = static_cast<std::time_t>(std::floor(mtime));
    // localtime_r() fills this struct rather than a shared static one, so threads do not overwrite
    // each other's result. The year is tested again after the conversion because, east of UTC, the
    // last second let through above already falls in year 10000.
    std::tm local{};
    if (!::localtime_r(&seconds, &local) || local.tm_year + 1900 > 9999)
        return QStringLiteral("-");
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as "2024-01". The text is at
    // most 16 characters, well within the buffer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    return QString::fromLatin1(text);
}

NumericTableWidgetItem::NumericTableWidgetItem(const QString &text, double sort_value)
    : QTableWidgetItem(text)
    , m_sort_value(sort_value)
{
}

// Compares the numbers behind the texts: "2.0 KB" sorts before "900 B" as text, but with 2048 and
// 900 as sort values it comes after. A sort value must not be NaN, which would break the
// consistent order that sorting needs.
bool NumericTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    // The pointer cast gives null for an ordinary item, and the base class then compares the two
    // as usual.
    if (const auto *numeric = dynamic_cast<const NumericTableWidgetItem *>(&other))
        return m_sort_value < numeric->m_sort_value;
    return QTableWidgetItem::operator<(other);
}

// The selection is mentioned only when there is one. Each arg() fills the lowest marker left, so
// total has to come before selected: 12 and 3 give "12 item(s) in this virtual folder (3
// selected)".
QString format_status_line(qsizetype total, qsizetype selected)
{
    return selected > 0 ? QStringLiteral("%1 item(s) in this virtual folder (%2 selected). Original files remain in "
                                         "their disk locations.")
                              .arg(total)
                              .arg(selected)
                        : QStringLiteral("%1 item(s) in this virtual folder. Original files remain in their disk "
                                         "locations.")
                              .arg(total);
}

} // namespace kestrune::ui::dialogs
