#pragma once

// A small workspace file as another installation shares it: one workspace
// under a uuid of its own, with one folder on its desktop. Its review lists
// that workspace as new, so the review window opens for it. The item's type
// may be given: the review takes any, the database only its own.

#include "core/sharing/backup_json.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace kestrune::test {

inline bool write_workspace_file(const QString &path, const QString &uuid, const QString &name,
                                 const QString &folder_target, const QString &item_type = QStringLiteral("FOLDER"))
{
    QJsonObject workspace{{QStringLiteral("uuid"), uuid},
                          {QStringLiteral("name"), name},
                          {QStringLiteral("wallpaper_type"), QStringLiteral("COLOR")},
                          {QStringLiteral("wallpaper_value"), QStringLiteral("#0D0F18")}};
    QJsonObject item{{QStringLiteral("workspace_uuid"), uuid},
                     {QStringLiteral("workspace_name"), name},
                     {QStringLiteral("item_type"), item_type},
                     {QStringLiteral("name"), QStringLiteral("Projects")},
                     {QStringLiteral("target_path"), folder_target},
                     {QStringLiteral("pos_x"), 20},
                     {QStringLiteral("pos_y"), 20}};
    QJsonObject document{{QStringLiteral("format"), QString::fromLatin1(core::WORKSPACE_FILE_FORMAT)},
                         {QStringLiteral("version"), 1},
                         {QStringLiteral("created_at"), QStringLiteral("2026-01-05T09:30:00")},
                         {QStringLiteral("workspaces"), QJsonArray{workspace}},
                         {QStringLiteral("virtual_folders"), QJsonArray()},
                         {QStringLiteral("virtual_folder_items"), QJsonArray()},
                         {QStringLiteral("desktop_items"), QJsonArray{item}},
                         {QStringLiteral("smart_rules"), QJsonArray()}};
    return writeFile(path, QJsonDocument(document).toJson());
}

} // namespace kestrune::test
