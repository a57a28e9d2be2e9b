#pragma once

// How a change names its item: the item with the places that hold it. The
// history rows, the notices and the cards read the same wording.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace kestrune::core {

// The two wordings of a subject in the language in force, taken on the GUI
// thread, so that a worker can name many items without the translations.
struct ChangeSubjectTexts
{
    QString in_one_folder;     // "{name} in virtual folder {folder}"
    QString in_several_places; // "{name} (in {locations})"
    // The language is written right to left: the values are isolated.
    bool isolate_values = false;

    static ChangeSubjectTexts current();
};

// The item's name with the virtual folders (and, beside them, the
// workspaces) that hold it. An item on workspaces alone is named bare.
QString format_change_subject(const QString &name, const std::optional<QStringList> &virtual_folders,
                              const std::optional<QStringList> &workspaces = std::nullopt);
// The same in the wordings given; any thread.
QString format_change_subject(const QString &name, const std::optional<QStringList> &virtual_folders,
                              const std::optional<QStringList> &workspaces, const ChangeSubjectTexts &texts);

// A wording with its placeholders filled as the translations fill them
// (with isolate_values, as they do in a right-to-left language): the
// wording as it stands when it does not take the values.
QString filled_wording(const QString &wording, const QVariantMap &values, bool isolate_values = false);

} // namespace kestrune::core
