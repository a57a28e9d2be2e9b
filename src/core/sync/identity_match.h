#pragma once

// How an item missing under the linux profile is looked for by its stored
// device and inode: the walk of platform/linux/identity_walk.h, with a check of
// every candidate against the item's fingerprint. An inode number is reused
// as soon as its file is deleted, so the number alone may name an unrelated
// file; the kind and the fingerprint tell the item's own object from it.

#include "platform/linux/identity_walk.h"

#include <QString>

#include <optional>

namespace kestrune::core {

// Whether missing items are looked for by a walk (the linux profile) rather
// than by the system's own identity look-up.
bool finds_identity_by_walk();

// Whether `candidate` may be the object of an item whose fingerprint is
// `stored_dna`. Without a usable fingerprint every candidate may: the
// identity and the kind are then all there is to go by, as under windows.
// With one, the candidate's fresh fingerprint must reach the relink offer's
// threshold once it is given the stored name: the identity already vouches
// for a rename, so only size and time (or a folder's entries) are left to
// tell the moved object from a new one on a reused inode.
bool identity_candidate_fits(const std::optional<QString> &stored_dna, const QString &candidate);

// The lookup of one missing item: its stored identity, kind and old path,
// accepting candidates by identity_candidate_fits.
platform::IdentityLookup identity_lookup_for(qint64 vol_serial, qint64 file_index, std::optional<bool> expected_is_dir,
                                             const QString &old_path, const std::optional<QString> &stored_dna);

} // namespace kestrune::core
