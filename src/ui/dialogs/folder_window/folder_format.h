#pragma once

// The texts of the folder window's Size, Type and Date Modified columns and
// of its status line, and the table cell that sorts by a number instead of its text. Pure
// functions, apart from the one directory test of format_file_type.

#include <QString>
#include <QTableWidgetItem>

namespace kestrune::ui::dialogs {

// "—" for folders, applications and web links; "N B" below 1 KiB; then KB
// and MB with one decimal and GB with two, the band chosen on the exact
// byte count ("1048575" bytes give "1024.0 KB"), always with a point.
QString format_file_size(qint64 size_bytes, bool is_folder_or_web = false);

// The type name of an entry that is not missing: web links, Store and shell
// targets, application bundles and existing folders first, then the table
// of known extensions, then "XYZ File" or "File".
QString format_file_type(const QString &extension, const QString &original_path);
// The same told from the texts alone, for an entry whose target has not
// been looked at yet: an entry stored as a folder is taken for one.
QString format_file_type_unchecked(const QString &extension, const QString &original_path);

// Local "YYYY-MM-DD HH:MM"; "-" for a time that is zero, negative, not a
// number or beyond the calendar.
QString format_mtime(double mtime);

// The window's status line: how many entries the folder holds and, when
// any, how many are selected.
QString format_status_line(qsizetype total, qsizetype selected);

// A cell that shows a text and sorts by `sort_value` against its own kind.
class NumericTableWidgetItem : public QTableWidgetItem
{
public:
    NumericTableWidgetItem(const QString &text, double sort_value);

    double sort_value() const { return m_sort_value; }
    bool operator<(const QTableWidgetItem &other) const override;

private:
    double m_sort_value;
};

} // namespace kestrune::ui::dialogs
