#pragma once

// What the analysis of an incoming file looks up once for the whole file
// instead of once per workspace: which incoming workspace each folder and
// desktop item belongs to, which folder each entry and rule belongs to,
// and which names the new workspaces have taken. Each answer costs a
// look-up, so the analysis stays linear in the file's size.

#include <QHash>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>

namespace kestrune::core {

// A record belongs to one incoming workspace at most: the one its
// `workspace_uuid` names, else the one its `workspace_id` names. A uuid
// that several workspaces of the file carry names the first of them (the
// one that keeps it, the others get fresh ones); an id that several carry
// names none of them, so such workspaces link by uuid only. Without that,
// a file whose workspaces all say "id": 1 puts every item into each one.
class WorkspaceLinks
{
public:
    static constexpr int kNone = -1;

    // The workspace at `index` (in file order, rising): its trimmed uuid
    // (empty for none) and its `id` as read.
    void add(int index, const QString &uuid, const nlohmann::ordered_json &id);
    // The index of the workspace `record` belongs to, or kNone.
    int owner_of(const nlohmann::ordered_json &record) const;

private:
    std::unordered_map<std::string, int> m_by_uuid;
    std::unordered_map<std::string, int> m_by_id; // kShared for an id held twice
};

// The folder an entry or rule belongs to, by the folder ids of the linked
// folders: an id that folders of two workspaces carry belongs to neither.
class FolderLinks
{
public:
    static constexpr int kNone = -1;

    // A folder of workspace `owner` with this `id` key (see id_key).
    void add(const std::string &id, int owner);
    // The workspace whose folder `virtual_folder_id` names, or kNone.
    int owner_of(const nlohmann::ordered_json &virtual_folder_id) const;

private:
    std::unordered_map<std::string, int> m_owner;
};

// The names taken by local workspaces and by the new ones of the file. A
// free name is the first "base (n)" not taken; the search for a base goes
// on from where its last one ended (the names only ever grow), so a file
// of many workspaces of one name costs one step each.
class FreeNames
{
public:
    void take(const QString &name);
    // What BackupManager::_disambiguate_name gives for `desired`, taken
    // at once.
    QString claim(const QString &desired);

private:
    QSet<QString> m_taken; // lower-cased
    QHash<QString, qint64> m_next; // lower-cased base -> first n not known taken
};

} // namespace kestrune::core
