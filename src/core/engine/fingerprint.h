#pragma once

// The fingerprint ("DNA") of a local file or folder: a small record of its
// name, size and time, or of a folder's name and entries, taken when an item
// is added or retargeted and scored against a fresh one when the target has
// gone missing, so a moved item can be found again. Only metadata is read.
//
// Every function is free of shared state and may run on any thread.

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <stdexcept>

class QVariant;

namespace kestrune::core {

// A JSON object whose keys keep the order in which they were set, so the
// stored text is byte-for-byte stable.
using DnaRecord = nlohmann::ordered_json;

// The lowest score at which a stored and a fresh fingerprint count as the
// same item.
inline constexpr int RELINK_OFFER_THRESHOLD = 80;

// Thrown by score_dna when a stored `size`, `mtime` or `child_count` holds a
// value that cannot be read as a number (a list, text that is no number).
// Records made by compute_dna never do; only damaged stored text can.
class DnaValueError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The form in which entry names and child tokens are hashed and compared.
// Unchanged on mac and linux (their names compare exactly, with case);
// lower-cased under windows, whose file systems ignore case.
QString norm_entry(const QString &token);

// The fingerprint of the file or folder at `path` (trimmed), or nothing when
// the path is blank, remote or on a removable drive, does not exist, is
// neither a regular file nor a folder, or cannot be read.
std::optional<DnaRecord> compute_dna(const std::optional<QString> &path);

// Compact JSON text of a record; nothing for an absent or empty record or
// one that cannot be written as JSON.
std::optional<QString> serialize_dna(const std::optional<DnaRecord> &dna);

// The JSON object held in `raw`; nothing unless `raw` is text holding a
// JSON object. The QVariant form takes a database value as it comes.
std::optional<DnaRecord> parse_dna(const QString &raw);
std::optional<DnaRecord> parse_dna(const std::optional<QString> &raw);
std::optional<DnaRecord> parse_dna(const QVariant &raw);

// How alike a stored fingerprint and a fresh one of a candidate are, from 0
// to 100. The stored one comes first: several rules look only at it.
// Throws DnaValueError for a non-numeric size, mtime or child_count.
int score_dna(const DnaRecord &stored, const DnaRecord &candidate);
int score_dna(const std::optional<DnaRecord> &stored, const std::optional<DnaRecord> &candidate);

// What a stored record has to share with `candidate` to score at least
// RELINK_OFFER_THRESHOLD against it: a file the same name, a folder the same
// name or the same children_hash (an empty hash when it has none). Nothing
// is known (nullopt) where names compare without case (windows) or for a
// candidate of a kind that never scores: then any record may.
struct OfferKeys
{
    QString name;
    QString children_hash;
};
std::optional<OfferKeys> offer_keys(const DnaRecord &candidate);

} // namespace kestrune::core
