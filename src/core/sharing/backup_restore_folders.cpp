#include "core/sharing/backup_restore_folders.h"

#include "core/sharing/backup_values.h"
#include "core/storage/sqlite.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace kestrune::core {

namespace {

using json = nlohmann::ordered_json;

struct FileFolder
{
    std::optional<qint64> workspace;
    json name;
    bool is_root = true;
    // The entry of its parent in the file.
    std::optional<size_t> parent;
};

// An id of the file as the restore keys it; nothing for one it cannot use.
std::optional<std::string> usable_id(const json &entry, const char *key)
{
    try {
        return id_key(value_or(entry, key, nullptr));
    } catch (const ContentError &) {
        return std::nullopt;
    }
}

std::vector<FileFolder> read_folders(const json &folders, const RestoreWorkspaceOf &workspace_of)
{
    std::vector<FileFolder> read(folders.size());
    std::unordered_map<std::string, size_t> by_id;
    for (size_t i = 0; i < folders.size(); ++i) {
        const json &entry = folders[i];
        try {
            read[i].workspace = workspace_of(entry);
        } catch (const ContentError &) {
        }
        read[i].name = value_or(entry, "name", nullptr);
        read[i].is_root = value_or(entry, "parent_id", nullptr).is_null();
        // A later entry with the same id wins, as it does in the id map.
        if (const std::optional<std::string> id = usable_id(entry, "id"))
            by_id[*id] = i;
    }
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::optional<std::string> parent = read[i].is_root ? std::nullopt : usable_id(folders[i], "parent_id");
        const auto found = parent ? by_id.find(*parent) : by_id.end();
        if (found != by_id.end() && found->second != i)
            read[i].parent = found->second;
    }
    return read;
}

// The nested entries in file order, except that an entry listed before
// its parent comes right after it; entries caught in a loop of parents
// come last, in file order. Top-level entries are matched before all of
// them.
std::vector<size_t> parents_first(const std::vector<FileFolder> &read)
{
    std::vector<size_t> order;
    std::vector<bool> placed(read.size(), false);
    for (size_t i = 0; i < read.size(); ++i)
        placed[i] = read[i].is_root;
    std::unordered_map<size_t, std::vector<size_t>> waiting;
    const auto place = [&](size_t first) {
        std::vector<size_t> stack{first};
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            placed[i] = true;
            order.push_back(i);
            const auto children = waiting.find(i);
            if (children == waiting.end())
                continue;
            stack.insert(stack.end(), children->second.rbegin(), children->second.rend());
            waiting.erase(children);
        }
    };
    for (size_t i = 0; i < read.size(); ++i) {
        if (read[i].is_root)
            continue;
        if (read[i].parent && !placed[*read[i].parent])
            waiting[*read[i].parent].push_back(i);
        else
            place(i);
    }
    for (size_t i = 0; i < read.size(); ++i)
        if (!placed[i])
            order.push_back(i);
    return order;
}

class FolderMatcher
{
public:
    FolderMatcher(Connection &conn, std::vector<FileFolder> read)
        : m_conn(conn)
        , m_read(std::move(read))
        , m_local(m_read.size())
    {
    }

    std::vector<std::optional<qint64>> match()
    {
        for (size_t i = 0; i < m_read.size(); ++i)
            if (m_read[i].is_root && m_read[i].workspace)
                m_local[i] = next_top_level(m_read[i]);
        const std::vector<size_t> order = parents_first(m_read);
        // Every folder at its own path first, so none of them is taken by
        // a same-named folder from elsewhere in the file.
        for (const size_t i : order)
            if (m_read[i].workspace)
                m_local[i] = at_own_path(i);
        // Then in order, parents first, so a child can follow its parent
        // wherever that landed.
        for (const size_t i : order) {
            if (!m_read[i].workspace || m_local[i])
                continue;
            m_local[i] = at_own_path(i);
            if (!m_local[i])
                m_local[i] = same_name_anywhere(m_read[i]);
        }
        return std::move(m_local);
    }

private:
    using Key = std::tuple<qint64, std::string, bool>;

    // The local folders of the entry's workspace and name, top-level or
    // nested as the entry is, in ascending id; read once per key.
    const std::vector<qint64> &candidates(const FileFolder &folder)
    {
        const Key key{*folder.workspace, folder.name.dump(), folder.is_root};
        const auto found = m_candidates.find(key);
        if (found != m_candidates.end())
            return found->second;
        std::vector<qint64> ids;
        for (const Row &row : m_conn.query_all(
                 QStringLiteral("SELECT id FROM virtual_folders WHERE workspace_id = ? AND name = ? AND parent_id IS %1 NULL"
                                " ORDER BY id")
                     .arg(folder.is_root ? QString() : QStringLiteral("NOT")),
                 {*folder.workspace, bind_of(folder.name)}))
            ids.push_back(row.value(u"id").toLongLong());
        return m_candidates.emplace(key, std::move(ids)).first->second;
    }

    // The n-th top-level folder of that name for the n-th such entry.
    std::optional<qint64> next_top_level(const FileFolder &folder)
    {
        try {
            const std::vector<qint64> &ids = candidates(folder);
            const size_t nth = m_used[Key{*folder.workspace, folder.name.dump(), true}]++;
            return nth < ids.size() ? std::optional<qint64>(claim(ids[nth])) : std::nullopt;
        } catch (const ContentError &) {
            return std::nullopt;
        }
    }

    // The unclaimed child of that name of the local folder the entry's
    // parent landed in.
    std::optional<qint64> at_own_path(size_t i)
    {
        const FileFolder &folder = m_read[i];
        if (folder.is_root || !folder.parent || !m_local[*folder.parent])
            return std::nullopt;
        try {
            const std::optional<Row> row = m_conn.query_one(
                QStringLiteral("SELECT id FROM virtual_folders WHERE workspace_id = ? AND parent_id = ? AND name = ?"),
                {*folder.workspace, *m_local[*folder.parent], bind_of(folder.name)});
            if (!row || m_claimed.count(row->value(u"id").toLongLong()))
                return std::nullopt;
            return claim(row->value(u"id").toLongLong());
        } catch (const ContentError &) {
            return std::nullopt;
        }
    }

    // The first unclaimed nested folder of that name in the workspace.
    // Claims only grow, so the search for a key goes on where it ended.
    std::optional<qint64> same_name_anywhere(const FileFolder &folder)
    {
        try {
            const std::vector<qint64> &ids = candidates(folder);
            size_t &next = m_used[Key{*folder.workspace, folder.name.dump(), false}];
            while (next < ids.size() && m_claimed.count(ids[next]))
                ++next;
            return next < ids.size() ? std::optional<qint64>(claim(ids[next++])) : std::nullopt;
        } catch (const ContentError &) {
            return std::nullopt;
        }
    }

    qint64 claim(qint64 id)
    {
        m_claimed.insert(id);
        return id;
    }

    Connection &m_conn;
    std::vector<FileFolder> m_read;
    std::vector<std::optional<qint64>> m_local;
    std::map<Key, std::vector<qint64>> m_candidates;
    // Per key: how many top-level folders were handed out, or where the
    // search for an unclaimed nested one goes on.
    std::map<Key, size_t> m_used;
    std::set<qint64> m_claimed;
};

// Which folders hang together by their parents, whatever the direction.
// A folder that is still to be placed has no parent here, so it is the top
// of its own tree: a folder is in that tree exactly when it lies below it.
class FolderTrees
{
public:
    qint64 top(qint64 id)
    {
        for (auto up = m_up.find(id); up != m_up.end(); up = m_up.find(id)) {
            // Halving the path keeps later look-ups short.
            if (const auto above = m_up.find(up->second); above != m_up.end())
                up->second = above->second;
            id = up->second;
        }
        return id;
    }
    bool together(qint64 a, qint64 b) { return top(a) == top(b); }
    void join(qint64 child, qint64 parent)
    {
        // A loop already stored joins a tree to itself: nothing to do.
        const qint64 from = top(child);
        const qint64 to = top(parent);
        if (from != to)
            m_up[from] = to;
    }

private:
    std::unordered_map<qint64, qint64> m_up;
};

// The last entry of each folder, in the order of those entries.
std::vector<FolderParent> last_of_each(const std::vector<FolderParent> &wanted)
{
    std::unordered_map<qint64, size_t> last;
    for (size_t i = 0; i < wanted.size(); ++i)
        last[wanted[i].folder] = i;
    std::vector<FolderParent> kept;
    for (size_t i = 0; i < wanted.size(); ++i)
        if (last[wanted[i].folder] == i)
            kept.push_back(wanted[i]);
    return kept;
}

} // namespace

std::vector<FolderParent> parents_without_loops(const std::unordered_map<qint64, std::optional<qint64>> &current,
                                                const std::vector<FolderParent> &wanted)
{
    const std::vector<FolderParent> moves = last_of_each(wanted);
    std::unordered_set<qint64> moving;
    for (const FolderParent &move : moves)
        moving.insert(move.folder);
    FolderTrees trees;
    for (const auto &[folder, parent] : current)
        if (parent && !moving.count(folder))
            trees.join(folder, *parent);
    std::vector<FolderParent> writes;
    for (const FolderParent &move : moves) {
        if (move.parent && !trees.together(move.folder, *move.parent)) {
            trees.join(move.folder, *move.parent);
            writes.push_back(move);
            continue;
        }
        const auto found = current.find(move.folder);
        const std::optional<qint64> old = found == current.end() ? std::nullopt : found->second;
        if (old && !trees.together(move.folder, *old))
            trees.join(move.folder, *old);
        else if (old)
            writes.push_back({move.folder, std::nullopt});
    }
    return writes;
}

std::vector<std::optional<qint64>> match_restored_folders(Connection &conn, const json &folders,
                                                          const RestoreWorkspaceOf &workspace_of)
{
    return FolderMatcher(conn, read_folders(folders, workspace_of)).match();
}

} // namespace kestrune::core
