/*
 * Builds the text that names an item together with its places. Empty folder names are dropped
 * first; what remains picks the bare name, the one-folder wording or the list of locations. The
 * overload without texts fetches the current translations and hands on to the one that takes them,
 * which reads no shared state.
 */
#include "core/sync/change_subject.h"

#include "core/text/i18n.h"
#include "core/text/placeholders.h"

#include <QSet>

namespace kestrune::core {

namespace {

QStringList without_empty(const std::optional<QStringList> &list)
{
    // An absent list and a list of empty names both come out empty, so the caller needs a single
    // test.
    QStringList out;
    if (list) {
        for (const QString &entry : *list) {
            if (!entry.isEmpty())
                out.append(entry);
        }
    }
    return out;
}

// Workspaces first, then folders; a name met again in another case is
// listed once, in the form that came first.
QStringList location_list(const QStringList &workspaces, const QStringList &folders)
{
    QStringList out;
    QSet<QString> seen;
    for (const QStringList *list : {&workspaces, &folders}) {
        for (const QString &entry : *list) {
            // The lower-case form serves for comparing; the list keeps the name as written.
            const QString key = entry.toLower();
            if (entry.isEmpty() || seen.contains(key))
                continue;
            seen.insert(key);
            out.append(entry);
        }
    }
    return out;
}

} // namespace

ChangeSubjectTexts ChangeSubjectTexts::current()
{
    return {t(QStringLiteral("sync.in_vf_single"), QStringLiteral("{name} in virtual folder {folder}")),
            t(QStringLiteral("sync.in_multi_locations"), QStringLiteral("{name} (in {locations})")),
            is_right_to_left_language(get_i18n()->get_current_language())};
}

QString filled_wording(const QString &wording, const QVariantMap &values, bool isolate_values)
{
    // When filling yields no value the raw wording is returned, placeholders included, so the text
    // is not lost.
    return fill_placeholders(wording, isolate_values ? isolated_placeholder_values(values) : values).value_or(wording);
}

QString format_change_subject(const QString &name, const std::optional<QStringList> &virtual_folders,
                              const std::optional<QStringList> &workspaces)
{
    return format_change_subject(name, virtual_folders, workspaces, ChangeSubjectTexts::current());
}

QString format_change_subject(const QString &name, const std::optional<QStringList> &virtual_folders,
                              const std::optional<QStringList> &workspaces, const ChangeSubjectTexts &texts)
{
    const QStringList folders = without_empty(virtual_folders);
    const bool has_workspaces = workspaces && !workspaces->isEmpty();
    if (folders.size() == 1 && !has_workspaces)
        return filled_wording(texts.in_one_folder,
                              {{QStringLiteral("name"), name}, {QStringLiteral("folder"), folders.first()}},
                              texts.isolate_values);
    if (folders.isEmpty())
        return name;
    // For "Mail" in folder "Work" on workspace "work", the workspace comes first and the folder
    // counts as a repeat, which gives "Mail (in work)" in the English wording.
    const QStringList locations = location_list(workspaces.value_or(QStringList{}), folders);
    const QString joined = locations.join(QStringLiteral(", "));
    return filled_wording(texts.in_several_places,
                          {{QStringLiteral("name"), name}, {QStringLiteral("locations"), joined}},
                          texts.isolate_values);
}

} // namespace kestrune::core
