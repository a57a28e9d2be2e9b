#pragma once

// Workspace files made to hurt the review, at the sizes they were found
// at: every item naming an id that all workspaces share, and a long list
// of workspaces with one name. Shared by the tests and the benchmarks.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kestrune::test {

// `workspaces` workspaces that all say "id": 1, each under a uuid of its
// own, and `items` desktop items that all say "workspace_id": 1. With
// `item_uuids` each item also names the uuid of workspace i % workspaces.
// The defaults make a file of about 2.4 MB.
inline QByteArray shared_id_workspace_file(int workspaces = 1000, int items = 10000, bool item_uuids = false)
{
    const auto uuid = [](int i) { return QStringLiteral("5e1f0000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')); };
    QByteArray text = "{\n  \"format\": \"kestrune_workspace\",\n  \"version\": 1,\n  \"workspaces\": [";
    for (int i = 0; i < workspaces; ++i) {
        text += QStringLiteral("%1\n    {\n      \"id\": 1,\n      \"uuid\": \"%2\",\n      \"name\": \"Shared %3\",\n"
                               "      \"description\": null,\n      \"icon\": \"folder\",\n      \"color\": \"#3B82F6\",\n"
                               "      \"display_order\": %3,\n      \"wallpaper_type\": \"COLOR\",\n"
                               "      \"wallpaper_value\": \"#0D0F18\"\n    }")
                    .arg(i ? QStringLiteral(",") : QString(), uuid(i))
                    .arg(i)
                    .toUtf8();
    }
    text += "\n  ],\n  \"virtual_folders\": [],\n  \"virtual_folder_items\": [],\n  \"desktop_items\": [";
    for (int i = 0; i < items; ++i) {
        const QString link = item_uuids ? QStringLiteral("      \"workspace_uuid\": \"%1\",\n").arg(uuid(i % workspaces))
                                        : QString();
        text += QStringLiteral("%1\n    {\n      \"id\": %2,\n      \"workspace_id\": 1,\n%3"
                               "      \"item_type\": \"FILE\",\n      \"name\": \"Report %2\",\n"
                               "      \"target_path\": \"/home/user/Documents/reports/report_%2.odt\",\n"
                               "      \"pos_x\": %4,\n      \"pos_y\": %5\n    }")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i)
                    .arg(link)
                    .arg(40 + (i % 20) * 90)
                    .arg(40 + (i / 20 % 10) * 100)
                    .toUtf8();
    }
    text += "\n  ],\n  \"smart_rules\": []\n}";
    return text;
}

// An ordinary file of `workspaces` workspaces with `items` desktop items
// among them, as the export writes one: ids and uuids of their own.
inline QByteArray ordinary_workspace_file(int workspaces, int items)
{
    const auto uuid = [](int i) { return QStringLiteral("0dd10000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')); };
    QByteArray text = "{\n  \"format\": \"kestrune_workspace\",\n  \"version\": 1,\n  \"workspaces\": [";
    for (int i = 0; i < workspaces; ++i)
        text += QStringLiteral("%1\n    {\n      \"id\": %2,\n      \"uuid\": \"%3\",\n      \"name\": \"Projects %2\",\n"
                               "      \"wallpaper_type\": \"COLOR\",\n      \"wallpaper_value\": \"#0D0F18\"\n    }")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i + 1)
                    .arg(uuid(i))
                    .toUtf8();
    text += "\n  ],\n  \"virtual_folders\": [],\n  \"virtual_folder_items\": [],\n  \"desktop_items\": [";
    for (int i = 0; i < items; ++i)
        text += QStringLiteral("%1\n    {\n      \"id\": %2,\n      \"workspace_id\": %3,\n      \"item_type\": \"FILE\",\n"
                               "      \"name\": \"Report %2\",\n"
                               "      \"target_path\": \"/home/user/Documents/reports/report_%2.odt\",\n"
                               "      \"pos_x\": %4,\n      \"pos_y\": %5,\n      \"workspace_uuid\": \"%6\"\n    }")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i)
                    .arg(i % workspaces + 1)
                    .arg(40 + (i % 20) * 90)
                    .arg(40 + (i / 20 % 10) * 100)
                    .arg(uuid(i % workspaces))
                    .toUtf8();
    text += "\n  ],\n  \"smart_rules\": []\n}";
    return text;
}

// About `bytes` of workspaces that all say {"name":"x"} and nothing else.
inline QByteArray same_name_workspace_file(qint64 bytes = 1300 * 1000)
{
    const QByteArray head = "{\"format\":\"kestrune_workspace\",\"workspaces\":[";
    const QByteArray one = "{\"name\":\"x\"}";
    QByteArray text = head;
    text.reserve(bytes + 64);
    while (text.size() + one.size() + 3 < bytes) {
        if (text.size() > head.size())
            text += ',';
        text += one;
    }
    text += "]}";
    return text;
}

// How many workspaces same_name_workspace_file(bytes) holds.
inline int same_name_workspace_count(qint64 bytes = 1300 * 1000)
{
    return int(same_name_workspace_file(bytes).count("{\"name\""));
}

inline bool write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace kestrune::test
