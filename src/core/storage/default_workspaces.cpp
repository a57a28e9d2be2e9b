#include "core/storage/default_workspaces.h"

#include "core/storage/wallpaper_catalog.h"

namespace kestrune::core {

namespace {

QString fromCodePoints(std::initializer_list<char32_t> codePoints)
{
    QString text;
    for (char32_t codePoint : codePoints)
        text += QString::fromUcs4(&codePoint, 1);
    return text;
}

} // namespace

const QList<DefaultWorkspace> &default_workspaces()
{
    static const QList<DefaultWorkspace> workspaces = {
        {"Work", "Daily operations, office tasks, and business documents", "briefcase", "#3B82F6", 0, 0, true},
        {"Project", "Active projects, client deliverables, and focused builds", "folder", "#F59E0B", 1, 1, false},
        {"Media", "Media production, creative assets, music, and streaming", "play_circle", "#F43F5E", 2, 2, false},
        {"Personal", "Personal files, finance, photos, and leisure", "desktop_layers", "#10B981", 3, 3, false},
        {"AI & Tools", "AI assistants, model prompts, and utility tools", "sparkle", "#8B5CF6", 4, 4, false},
    };
    return workspaces;
}

const QList<LegacyWorkspaceName> &legacy_workspace_names()
{
    static const QList<LegacyWorkspaceName> names = {
        {"Admin", 0},
        {"Network", 1},
        {"Browsing", 2},
        {"AI", 3},
    };
    return names;
}

const QList<LegacyIconMapping> &legacy_icon_mappings()
{
    // Code points are spelled out: several of these glyphs differ only by
    // the invisible variation selector U+FE0F.
    static const QList<LegacyIconMapping> mappings = {
        {"admin_shield",
         {fromCodePoints({0x1F6E0, 0xFE0F}), fromCodePoints({0x1F6E0}), fromCodePoints({0x2699, 0xFE0F}),
          fromCodePoints({0x2699})}},
        {"network_nodes", {fromCodePoints({0x1F310}), QStringLiteral("LAN")}},
        {"compass",
         {fromCodePoints({0x1F30D}), fromCodePoints({0x1F30E}), fromCodePoints({0x1F30F}),
          fromCodePoints({0x1F9ED})}},
        {"sparkle", {fromCodePoints({0x1F916}), fromCodePoints({0x2728})}},
        {"desktop_layers",
         {fromCodePoints({0x1F5A5, 0xFE0F}), fromCodePoints({0x1F5A5}), fromCodePoints({0x1FA9F})}},
        {"briefcase", {fromCodePoints({0x1F4BC})}},
        {"gamepad", {fromCodePoints({0x1F3AE})}},
        {"palette", {fromCodePoints({0x1F3A8})}},
        {"chart", {fromCodePoints({0x1F4CA})}},
        {"sliders", {fromCodePoints({0x26A1})}},
    };
    return mappings;
}

QList<DefaultWallpaper> _resolve_default_workspace_wallpapers()
{
    static constexpr const char *pictures[] = {
        "kestrune_work_sculptural.jpg",
        "kestrune_office.jpg",
        "kestrune_media.jpg",
        "kestrune_home_2.jpg",
        "kestrune_server_room.jpg",
    };
    const QString scheme = QString::fromUtf8(BUILTIN_WALLPAPER_SCHEME);
    QList<DefaultWallpaper> wallpapers;
    for (const char *picture : pictures)
        wallpapers.append({QStringLiteral("IMAGE"), scheme + QString::fromUtf8(picture)});
    return wallpapers;
}

} // namespace kestrune::core
