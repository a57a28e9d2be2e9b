#pragma once

// File icons as the Linux desktop draws them: by the file's type, from the
// icon theme's shared-mime-info names. The widget style's provider answers
// one page for every file there, whatever its type.

#include <QFileIconProvider>

namespace kestrune::ui {

class FileTypeIconProvider final : public QFileIconProvider
{
public:
    // Under the linux profile a file's type icon (its own, else its type
    // family's generic one) when the theme has either; otherwise, and for
    // folders and special places, the style's answer.
    QIcon icon(const QFileInfo &info) const override;
    using QFileIconProvider::icon;
};

// The theme icon of a file type, by the names shared-mime-info gives it:
// the type's own icon name, then its generic one. Null when the theme has
// neither. The type is judged by the file name alone: the contents are
// never read.
QIcon file_type_theme_icon(const QString &file_name);

} // namespace kestrune::ui
