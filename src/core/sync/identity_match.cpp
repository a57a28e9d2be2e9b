/*
 * Builds the lookup for a missing item, whose filter scores each candidate's fresh fingerprint
 * against the stored one and lets it pass unscored when the stored one is absent, empty or
 * unreadable.
 */
#include "core/sync/identity_match.h"

#include "core/engine/fingerprint.h"
#include "base/profile.h"

namespace kestrune::core {

bool finds_identity_by_walk()
{
    return platform::current_profile() == platform::PlatformProfile::linux;
}

bool identity_candidate_fits(const std::optional<QString> &stored_dna, const QString &candidate)
{
    const std::optional<DnaRecord> stored = parse_dna(stored_dna);
    if (!stored || stored->empty())
        return true;
    std::optional<DnaRecord> fresh = compute_dna(candidate);
    // With a stored fingerprint to meet, a candidate that yields none is refused.
    if (!fresh)
        return false;
    if (const auto name = stored->find("name"); name != stored->end())
        (*fresh)["name"] = *name;
    try {
        return score_dna(*stored, *fresh) >= RELINK_OFFER_THRESHOLD;
    } catch (const DnaValueError &) {
        return true; // a damaged record says nothing either way
    }
}

platform::IdentityLookup identity_lookup_for(qint64 vol_serial, qint64 file_index, std::optional<bool> expected_is_dir,
                                             const QString &old_path, const std::optional<QString> &stored_dna)
{
    platform::IdentityLookup lookup;
    // A negative signed index wraps to the upper unsigned half: -1 becomes 18446744073709551615.
    lookup.id = platform::windows::FileId{static_cast<std::uint32_t>(vol_serial), static_cast<std::uint64_t>(file_index)};
    lookup.expected_is_dir = expected_is_dir;
    lookup.old_path = old_path;
    // Captured by copy, so the filter stays valid after the caller's fingerprint is gone.
    lookup.accept = [stored_dna](const QString &candidate) { return identity_candidate_fits(stored_dna, candidate); };
    return lookup;
}

} // namespace kestrune::core
