// The stored list of untrusted targets and the risk class of incoming
// targets. The input's first line is the setting's stored text; each
// further line is a target, optionally followed by a tab and an item type.
// Both forms of the risk test agree, every risky target ends up in the
// stored list, a list already there keeps its entries, and the text
// written back is a JSON list of strings.

#include "core/sharing/import_risk.h"
#include "fuzz_world.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>

using namespace kestrune;
using json = nlohmann::ordered_json;

namespace {

std::set<QString> string_entries(const json &list)
{
    std::set<QString> entries;
    if (list.is_array())
        for (const json &entry : list)
            if (entry.is_string())
                entries.insert(QString::fromStdString(entry.get<std::string>()));
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static fuzz::World world;
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    const QString key = QString::fromLatin1(core::IMPORTED_UNTRUSTED_TARGETS_KEY);
    world.db()->set_setting(key, lines.first());
    const std::set<QString> kept = string_entries(json::parse(lines.first().toStdString(), nullptr, false));

    std::set<QString> risky;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList parts = lines.at(i).split(QLatin1Char('\t'));
        const QString target = parts.first();
        const QString type = parts.value(1);
        const QString risk = core::classify_import_target_risk(target, type);
        fuzz::must(risk.isEmpty() || risk == QLatin1String("network") || risk == QLatin1String("program"), "a known class");
        fuzz::must(core::classify_import_target_risk(json(target.toStdString()), json(type.toStdString())) == risk,
                   "both forms agree");
        if (!risk.isEmpty())
            risky.insert(target);
    }
    world.db()->transaction([&](core::Connection &conn) { core::store_untrusted_targets(conn, risky); });
    if (risky.empty())
        return 0;
    const json written = json::parse(world.db()->get_setting(key).value_or(QString()).toStdString(), nullptr, false);
    fuzz::must(written.is_array(), "the stored text is a list");
    const std::set<QString> entries = string_entries(written);
    fuzz::must(entries.size() == written.size(), "only strings are stored");
    for (const QString &target : risky)
        fuzz::must(entries.count(target) == 1, "a risky target is listed");
    for (const QString &target : kept)
        fuzz::must(entries.count(target) == 1, "a listed target stays listed");
    return 0;
}
