/*
 * Turns the ids, uuids and names of an incoming file into hash keys and answers ownership and
 * naming questions from those tables. The two link classes are filled through add before owner_of
 * is asked, since a later add can turn an owner into kNone. A key held by two different owners is
 * marked kShared inside the map and reported as kNone, so callers see one negative answer.
 * FreeNames has no such split: claim reads its set and extends it, so the order of claims decides
 * which name gets which number.
 */
#include "core/sharing/backup_analysis_index.h"

#include "base/textnum.h"
#include "core/sharing/backup_values.h"

#include <limits>

namespace kestrune::core {

namespace {

using json = nlohmann::ordered_json;

// Stored in the maps in place of an owner. It differs from kNone (-1) and from non-negative
// indexes, so it can't be mistaken for either.
constexpr int kShared = -2;

// The rule's lower-casing (textnum::lower), but a name already in lower
// case stays shared with its original: the set then costs no copy of it.
QString lowered_name(const QString &name)
{
    return name.toLower();
}

// A key for a workspace id that compares as JSON values do: 1 and 1.0 are
// one id, true and "1" two others. Nothing for null.
std::optional<std::string> workspace_id_key(const json &id)
{
    switch (id.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
        return std::nullopt;
    case json::value_t::boolean:
        return std::string(id.get<bool>() ? "b:1" : "b:0");
    case json::value_t::number_unsigned:
        // Values above 9223372036854775807 don't fit a qint64, so their exact digits become the
        // key here instead of going through id_key.
        if (id.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return "n:" + std::to_string(id.get<quint64>());
        return id_key(id);
    case json::value_t::number_integer:
    case json::value_t::number_float:
    case json::value_t::string:
        return id_key(id);
    default:
        // Lists and objects as their text: no file of ours has them.
        return "j:" + id.dump();
    }
}

} // namespace

void WorkspaceLinks::add(int index, const QString &uuid, const json &id)
{
    if (!uuid.isEmpty())
        m_by_uuid.try_emplace(uuid.toStdString(), index);
    if (const std::optional<std::string> key = workspace_id_key(id)) {
        // The mark is final: one id at indexes 0, 1 and 2 stores 0, then -2, then -2 again.
        const auto [found, fresh] = m_by_id.try_emplace(*key, index);
        if (!fresh && found->second != index)
            found->second = kShared;
    }
}

int WorkspaceLinks::owner_of(const json &record) const
{
    // A uuid that is no string or isn't in the map doesn't end the search; the id is tried next.
    if (const auto uuid = record.find("workspace_uuid"); uuid != record.end() && uuid->is_string()) {
        if (const auto found = m_by_uuid.find(uuid->get_ref<const std::string &>()); found != m_by_uuid.end())
            return found->second;
    }
    if (const auto id = record.find("workspace_id"); id != record.end()) {
        if (const std::optional<std::string> key = workspace_id_key(*id)) {
            const auto found = m_by_id.find(*key);
            if (found != m_by_id.end() && found->second != kShared)
                return found->second;
        }
    }
    return kNone;
}

void FolderLinks::add(const std::string &id, int owner)
{
    const auto [found, fresh] = m_owner.try_emplace(id, owner);
    if (!fresh && found->second != owner)
        found->second = kShared;
}

int FolderLinks::owner_of(const json &virtual_folder_id) const
{
    const std::optional<std::string> key = id_key(virtual_folder_id);
    if (!key)
        return kNone;
    const auto found = m_owner.find(*key);
    return found == m_owner.end() || found->second == kShared ? kNone : found->second;
}

void FreeNames::take(const QString &name)
{
    m_taken.insert(lowered_name(name));
}

QString FreeNames::claim(const QString &desired)
{
    QString base = textnum::strip(desired);
    if (base.isEmpty())
        base = QStringLiteral("Workspace");
    const QString base_lowered = lowered_name(base);
    QString result = base;
    if (m_taken.contains(base_lowered)) {
        // With "work" and "work (2)" taken, claiming "Work" tries 2, then 3, returns "Work (3)"
        // and stores 4 for the next claim of that base.
        qint64 n = m_next.value(base_lowered, 2);
        const auto candidate = [&] { return base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')'); };
        result = candidate();
        while (m_taken.contains(lowered_name(result))) {
            ++n;
            result = candidate();
        }
        m_next.insert(base_lowered, n + 1);
    }
    // Numbered results are taken too, so a later claim of "Work (3)" itself gives "Work (3) (2)".
    m_taken.insert(lowered_name(result));
    return result;
}

} // namespace kestrune::core
