#pragma once

// In-memory forms of the database rows and of one folder scan, with the four
// text-valued enumerations of their closed columns. They carry data only:
// nothing here opens the database or logs. Field names are the column names
// so that the code filling them from rows reads like the schema.
//
// Records are aggregates: make them with designated initialisers, required
// fields first (`Workspace{.id = std::nullopt, .name = QStringLiteral("Work")}`), the rest
// take the column defaults. Every member carries an initialiser (`{}` where
// the column has no default) so any of them may be left out without a
// warning. `IndexedRoot` alone is immutable and hashable.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

class QVariant;

namespace kestrune::core {

// A moment without a zone, holding UTC. A file-backed database hands back
// TIMESTAMP columns as QDateTime; the in-memory one hands back their text,
// which is kept as it is.
using Timestamp = std::variant<QDateTime, QString>;

// A column value as the database layer returns it: NULL (an invalid
// QVariant) is absent, a QDateTime stays one, anything else is kept as text.
std::optional<Timestamp> timestamp_from_value(const QVariant &value);

// ---- enumerations ----------------------------------------------------------

enum class FileStatus { ACTIVE, MISSING, ERROR };
enum class FolderType { MANUAL, SMART };
enum class RuleField { EXTENSION, FILENAME, ORIGINAL_PATH, SIZE_BYTES, MTIME_DAYS };
enum class RuleOperator { EQUALS, NOT_EQUALS, CONTAINS, STARTS_WITH, ENDS_WITH, GREATER_THAN, LESS_THAN, IN_LIST, REGEX };

// The text a member is stored as; it is also what the column's CHECK list names.
QString to_text(FileStatus value);
QString to_text(FolderType value);
QString to_text(RuleField value);
QString to_text(RuleOperator value);

// Refusal of a text that is no member's text.
class EnumValueError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

template <typename E>
struct EnumTexts; // every member with its name, in declaration order

template <> struct EnumTexts<FileStatus>
{
    static constexpr const char *name = "FileStatus";
    static constexpr std::array members{FileStatus::ACTIVE, FileStatus::MISSING, FileStatus::ERROR};
};
template <> struct EnumTexts<FolderType>
{
    static constexpr const char *name = "FolderType";
    static constexpr std::array members{FolderType::MANUAL, FolderType::SMART};
};
template <> struct EnumTexts<RuleField>
{
    static constexpr const char *name = "RuleField";
    static constexpr std::array members{RuleField::EXTENSION, RuleField::FILENAME, RuleField::ORIGINAL_PATH,
                                        RuleField::SIZE_BYTES, RuleField::MTIME_DAYS};
};
template <> struct EnumTexts<RuleOperator>
{
    static constexpr const char *name = "RuleOperator";
    static constexpr std::array members{RuleOperator::EQUALS, RuleOperator::NOT_EQUALS, RuleOperator::CONTAINS,
                                        RuleOperator::STARTS_WITH, RuleOperator::ENDS_WITH, RuleOperator::GREATER_THAN,
                                        RuleOperator::LESS_THAN, RuleOperator::IN_LIST, RuleOperator::REGEX};
};

// The member whose text is exactly `text` (case-sensitive), or nothing.
template <typename E>
std::optional<E> from_text(QStringView text)
{
    for (const E member : EnumTexts<E>::members) {
        if (to_text(member) == text)
            return member;
    }
    return std::nullopt;
}

[[noreturn]] void throw_enum_value_error(QStringView text, const char *enumName);

// As from_text, but a text that is no member's text throws EnumValueError.
template <typename E>
E require_from_text(QStringView text)
{
    if (const auto member = from_text<E>(text))
        return *member;
    throw_enum_value_error(text, EnumTexts<E>::name);
}

// ---- records -------------------------------------------------------------

// One row of `workspaces`.
struct Workspace
{
    std::optional<qint64> id{};
    QString name{};
    QString description{};
    QString icon = QStringLiteral("workspace_default");
    QString color = QStringLiteral("#4A90E2");
    bool is_active = false;
    qint64 display_order = 0;
    QString wallpaper_type = QStringLiteral("COLOR");
    QString wallpaper_value = QStringLiteral("#0D0F18");
    QString uuid{};
    std::optional<Timestamp> created_at{};
    std::optional<Timestamp> updated_at{};

    bool operator==(const Workspace &) const = default;
};

// One row of `workspace_desktop_items`: an item on a workspace's canvas.
struct DesktopItem
{
    std::optional<qint64> id{};
    qint64 workspace_id = 0;
    QString item_type{}; // one of the column's CHECK list; plain text
    QString name{};
    QString target_path{};
    qint64 pos_x = 40;
    qint64 pos_y = 40;
    std::optional<QString> icon_path{};
    std::optional<Timestamp> created_at{};
    QString item_uuid{};
    std::optional<qint64> vol_serial{};
    std::optional<qint64> file_index{};
    std::optional<QString> dna{};
    std::optional<QString> source_lnk_path{};
    std::optional<QString> missing_silenced_path{};

    bool operator==(const DesktopItem &) const = default;
};

// The part of a desktop item that says what it points at and where it
// stands.
struct DesktopItemPlace
{
    qint64 id = 0;
    QString item_type{};
    QString target_path{};
    qint64 pos_x = 40;
    qint64 pos_y = 40;

    bool operator==(const DesktopItemPlace &) const = default;
};

// One row of `virtual_folders`, with its fence state.
struct VirtualFolder
{
    std::optional<qint64> id{};
    qint64 workspace_id = 0;
    QString name{};
    std::optional<qint64> parent_id{};
    FolderType folder_type = FolderType::MANUAL;
    QString icon = QStringLiteral("folder_default");
    QString color = QStringLiteral("#607D8B");
    qint64 display_order = 0;
    bool is_expanded = false;
    qint64 fence_width = 360;
    qint64 fence_height = 270;
    std::optional<Timestamp> created_at{};

    bool operator==(const VirtualFolder &) const = default;
};

// One row of `smart_rules`. The column `operator` is a C++ keyword, so its
// field is spelled `operator_`.
struct SmartRule
{
    std::optional<qint64> id{};
    qint64 virtual_folder_id = 0;
    RuleField field = RuleField::EXTENSION;
    RuleOperator operator_ = RuleOperator::EQUALS;
    QString value{};
    bool is_enabled = true;

    bool operator==(const SmartRule &) const = default;
};

// One row of `indexed_roots`. Immutable once made: the fields are read
// through accessors and there is nothing to set them with.
class IndexedRoot
{
public:
    struct Fields
    {
        std::optional<qint64> id{};
        QString path{};
        bool is_recursive = true;
        bool is_enabled = true;
        std::optional<Timestamp> last_scanned_at{};
        std::optional<Timestamp> created_at{};

        bool operator==(const Fields &) const = default;
    };

    explicit IndexedRoot(Fields fields) : m_fields(std::move(fields)) {}

    const std::optional<qint64> &id() const { return m_fields.id; }
    const QString &path() const { return m_fields.path; }
    bool is_recursive() const { return m_fields.is_recursive; }
    bool is_enabled() const { return m_fields.is_enabled; }
    const std::optional<Timestamp> &last_scanned_at() const { return m_fields.last_scanned_at; }
    const std::optional<Timestamp> &created_at() const { return m_fields.created_at; }

    // `path` made absolute and resolved through symbolic links; steps that
    // do not exist are kept. Throws std::filesystem::filesystem_error on a
    // loop of symbolic links.
    QString normalized_path() const;

    bool operator==(const IndexedRoot &) const = default;

private:
    Fields m_fields;
};

size_t qHash(const IndexedRoot &root, size_t seed = 0) noexcept;

// One row of `indexed_files`: an entry of the file index, also every entry
// linked into a virtual folder.
struct FileRecord
{
    std::optional<qint64> id{};
    QString original_path{};
    QString filename{};
    QString extension{};
    qint64 size_bytes = 0;
    double mtime = 0.0;
    double ctime = 0.0;
    std::optional<Timestamp> last_verified_at{};
    FileStatus status = FileStatus::ACTIVE;
    std::optional<QString> content_hash{};
    QString item_uuid{};
    std::optional<qint64> vol_serial{};
    std::optional<qint64> file_index{};
    std::optional<QString> dna{};
    std::optional<QString> missing_silenced_path{};

    // `original_path` as a path value, unchanged; the file system is not asked.
    std::filesystem::path path_obj() const;
    // `size_bytes` in a short form with a unit: "1023 B", "1.5 KB", "5.2 GB".
    QString human_size() const;
    // The local date and time of `mtime` (milliseconds kept). Throws
    // std::out_of_range when `mtime` lies outside the years 1 to 9999 or is
    // not a number.
    QDateTime modified_datetime() const;

    bool operator==(const FileRecord &) const = default;
};

// One row of `file_change_events`. `created_at` stays text here.
struct FileChangeEvent
{
    std::optional<qint64> id{};
    QString kind{};
    QString old_path{};
    QString new_path{};
    QString title{};
    QString message{};
    QString workspaces_json = QStringLiteral("[]");
    QString virtual_folders_json = QStringLiteral("[]");
    QString payload_json = QStringLiteral("{}");
    bool is_resolved = false;
    bool is_read = false;
    std::optional<QString> created_at{}; // "%Y-%m-%d %H:%M:%S", UTC

    bool operator==(const FileChangeEvent &) const = default;
};

// The result of one scan of an indexed root, filled in while it runs. It
// stands for no row and is never stored.
struct ScanSummary
{
    std::optional<qint64> root_id{};
    QString root_path{};
    qint64 items_scanned = 0;
    qint64 items_added = 0;
    qint64 items_updated = 0;
    qint64 items_missing = 0;
    double duration_seconds = 0.0;
    QString status = QStringLiteral("COMPLETED"); // or "FAILED"
    std::optional<QString> error_message{};

    bool operator==(const ScanSummary &) const = default;
};

} // namespace kestrune::core
