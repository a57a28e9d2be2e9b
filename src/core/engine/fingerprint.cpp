#include "core/engine/fingerprint.h"

#include "base/fsname.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "base/profile.h"
#include "platform/windows.h"

#include <QCryptographicHash>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace kestrune::core {

namespace {

constexpr size_t kStoredTokenLimit = 50;
constexpr double kTimeTolerance = 2.0;

// ---- reading stored values ---------------------------------------------
// Stored records may be old or damaged, so every key is read with a default
// and with the lenient number rules the stored text has always been read
// with (numeric text counts, a fraction is dropped for whole numbers).

bool truthy(const DnaRecord &value)
{
    switch (value.type()) {
    case DnaRecord::value_t::boolean:
        return value.get<bool>();
    case DnaRecord::value_t::number_integer:
        return value.get<std::int64_t>() != 0;
    case DnaRecord::value_t::number_unsigned:
        return value.get<std::uint64_t>() != 0;
    case DnaRecord::value_t::number_float:
        return value.get<double>() != 0.0;
    case DnaRecord::value_t::string:
        return !value.get_ref<const std::string &>().empty();
    case DnaRecord::value_t::binary:
        return !value.get_binary().empty();
    case DnaRecord::value_t::array:
    case DnaRecord::value_t::object:
        return !value.empty();
    default:
        return false;
    }
}

const DnaRecord &member(const DnaRecord &record, const char *key)
{
    static const DnaRecord absent;
    const auto found = record.find(key);
    return found == record.end() ? absent : *found;
}

// A stored value as text, the way the record's values have always been
// turned into text for comparing (null, booleans and numbers by their
// literal forms; containers by their JSON text, which only ever compares
// equal to the same container).
QString as_text(const DnaRecord &value)
{
    switch (value.type()) {
    case DnaRecord::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case DnaRecord::value_t::null:
        return QStringLiteral("None");
    case DnaRecord::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    case DnaRecord::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    case DnaRecord::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case DnaRecord::value_t::number_float:
        return QString::fromStdString(textnum::shortest_double(value.get<double>()));
    default:
        return QString::fromStdString(value.dump(-1, ' ', false, DnaRecord::error_handler_t::replace));
    }
}

QString name_text(const DnaRecord &value)
{
    return truthy(value) ? as_text(value) : QString();
}

[[noreturn]] void refuse(const char *key)
{
    throw DnaValueError(std::string("fingerprint value is not a number: ") + key);
}

long long whole_from_double(double value, const char *key)
{
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || std::trunc(value) >= limit || std::trunc(value) < -limit)
        refuse(key);
    return static_cast<long long>(std::trunc(value));
}

long long as_whole(const DnaRecord &value, const char *key)
{
    switch (value.type()) {
    case DnaRecord::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case DnaRecord::value_t::number_integer:
        return value.get<std::int64_t>();
    case DnaRecord::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()))
            refuse(key);
        return static_cast<long long>(number);
    }
    case DnaRecord::value_t::number_float:
        return whole_from_double(value.get<double>(), key);
    case DnaRecord::value_t::string:
        if (const auto parsed = textnum::parse_int(QString::fromStdString(value.get_ref<const std::string &>())))
            return *parsed;
        refuse(key);
    default:
        refuse(key);
    }
}

double as_real(const DnaRecord &value, const char *key)
{
    switch (value.type()) {
    case DnaRecord::value_t::boolean:
        return value.get<bool>() ? 1.0 : 0.0;
    case DnaRecord::value_t::number_integer:
        return static_cast<double>(value.get<std::int64_t>());
    case DnaRecord::value_t::number_unsigned:
        return static_cast<double>(value.get<std::uint64_t>());
    case DnaRecord::value_t::number_float:
        return value.get<double>();
    case DnaRecord::value_t::string:
        if (const auto parsed = textnum::parse_float(QString::fromStdString(value.get_ref<const std::string &>())))
            return *parsed;
        refuse(key);
    default:
        refuse(key);
    }
}

// The normalised child tokens of a record as a sorted set of UTF-8 texts
// (kept as bytes: comparing them needs no decoding, and the sets are small).
// A list gives its items; an object its keys and a text its characters (the
// record was damaged, but those can still be walked); any other non-empty
// value cannot be walked.
std::vector<std::string> token_set(const DnaRecord &children)
{
    std::vector<std::string> tokens;
    const bool folds = platform::is_windows_profile();
    const auto add = [&tokens, folds](std::string token) {
        if (folds)
            token = to_utf8_replacing(norm_entry(QString::fromStdString(token)));
        tokens.push_back(std::move(token));
    };
    if (!truthy(children))
        return tokens;
    if (children.is_array()) {
        tokens.reserve(children.size());
        for (const auto &item : children)
            add(item.is_string() ? item.get<std::string>() : to_utf8_replacing(as_text(item)));
    } else if (children.is_object()) {
        for (auto it = children.begin(); it != children.end(); ++it)
            add(it.key());
    } else if (children.is_string()) {
        const QString text = QString::fromStdString(children.get_ref<const std::string &>());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            add(to_utf8_replacing(text.mid(i, pair ? 2 : 1)));
            i += pair ? 1 : 0;
        }
    } else {
        throw DnaValueError("fingerprint value is not a list: children");
    }
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    return tokens;
}

size_t common_count(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    size_t common = 0;
    auto left = a.begin();
    auto right = b.begin();
    while (left != a.end() && right != b.end()) {
        if (*left < *right) {
            ++left;
        } else if (*right < *left) {
            ++right;
        } else {
            ++common;
            ++left;
            ++right;
        }
    }
    return common;
}

int folder_score(const DnaRecord &stored, const DnaRecord &candidate, bool namesMatch)
{
    const DnaRecord &count1 = member(stored, "child_count");
    const DnaRecord &count2 = member(candidate, "child_count");
    const long long c1 = truthy(count1) ? as_whole(count1, "child_count") : 0;
    const long long c2 = truthy(count2) ? as_whole(count2, "child_count") : 0;

    // The names of all entries are equal: the same folder, moved or renamed,
    // whatever happened to the files inside.
    const DnaRecord &hash1 = member(stored, "children_hash");
    if (truthy(hash1) && hash1 == member(candidate, "children_hash") && c1 > 0)
        return 100;

    int score = namesMatch ? 25 : 0;
    const std::vector<std::string> a = token_set(member(stored, "children"));
    const std::vector<std::string> b = token_set(member(candidate, "children"));
    if (!a.empty() && !b.empty()) {
        const size_t common = common_count(a, b);
        const size_t all = a.size() + b.size() - common;
        score += static_cast<int>(textnum::round_half_even_to_int(65.0 * static_cast<double>(common) / static_cast<double>(all)));
    }
    const long long maxCount = std::max(c1, c2);
    if (maxCount > 0) {
        const double allowed = std::max(1.0, 0.1 * static_cast<double>(maxCount));
        if (static_cast<double>(std::llabs(c1 - c2)) <= allowed)
            score += 10;
    }
    return std::clamp(score, 0, 100);
}

int file_score(const DnaRecord &stored, const DnaRecord &candidate, bool namesMatch)
{
    const DnaRecord &size1 = member(stored, "size");
    const DnaRecord &size2 = member(candidate, "size");
    const long long s1 = size1.is_null() ? -1 : as_whole(size1, "size");
    const long long s2 = size2.is_null() ? -2 : as_whole(size2, "size");
    const DnaRecord &time1 = member(stored, "mtime");
    const DnaRecord &time2 = member(candidate, "mtime");
    const double m1 = truthy(time1) ? as_real(time1, "mtime") : 0.0;
    const double m2 = truthy(time2) ? as_real(time2, "mtime") : -9999.0;

    const bool sizesMatch = s1 >= 0 && s1 == s2;
    const bool timesMatch = std::fabs(m1 - m2) <= kTimeTolerance;
    if (namesMatch && sizesMatch)
        return timesMatch ? 100 : 85;
    if (namesMatch)
        return 25;
    // A renamed file stays below the threshold; an empty one says nothing.
    if (sizesMatch && timesMatch && s1 > 0)
        return 70;
    return 0;
}

// ---- writing -------------------------------------------------------------

// Writes a value as compact JSON. Text, integers and literals go through the
// JSON library (its escaping is what we need); floating-point numbers are
// written in their shortest round-trip form with a fraction
// ("1700000000.0"), which differs from the library's own number output.
bool write_compact(const DnaRecord &value, std::string &out)
{
    constexpr auto strict = DnaRecord::error_handler_t::strict;
    switch (value.type()) {
    case DnaRecord::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            out += DnaRecord(it.key()).dump(-1, ' ', false, strict);
            out += ':';
            if (!write_compact(it.value(), out))
                return false;
        }
        out += '}';
        return true;
    }
    case DnaRecord::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto &item : value) {
            if (!first)
                out += ',';
            first = false;
            if (!write_compact(item, out))
                return false;
        }
        out += ']';
        return true;
    }
    case DnaRecord::value_t::number_float: {
        const double number = value.get<double>();
        if (!std::isfinite(number))
            return false; // JSON has no spelling for it
        out += textnum::shortest_double(number);
        return true;
    }
    case DnaRecord::value_t::binary:
    case DnaRecord::value_t::discarded:
        return false;
    default:
        out += value.dump(-1, ' ', false, strict);
        return true;
    }
}

// ---- taking a fingerprint ----------------------------------------------

// The last component of the path text, as a path object names it: trailing
// separators and "." steps do not count, a root has no name.
QString final_component(const QString &raw)
{
    const bool windows = platform::is_windows_profile();
    qsizetype end = raw.size();
    while (end > 0) {
        qsizetype start = end;
        while (start > 0 && raw[start - 1] != u'/' && !(windows && raw[start - 1] == u'\\'))
            --start;
        const QStringView part = QStringView(raw).mid(start, end - start);
        if (!part.isEmpty() && part != u".")
            return part.toString();
        end = start - 1;
    }
    return QString();
}

struct DirCloser
{
    void operator()(DIR *dir) const { closedir(dir); }
};

// Appends text as generalised UTF-8: every code point in its UTF-8 form, a
// lone surrogate (an undecodable byte of a file name) included. Byte order
// of these keys is the code-point order of the texts, so a folder's entries
// sort with plain byte comparisons instead of decoding UTF-16 pairs at
// every comparison.
void append_order_key(std::string &out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        append_utf8(out, cp);
    }
}

// Appends the UTF-8 text of an order key with each lone surrogate (ED A0..BF
// xx, which valid UTF-8 never holds) written as '?', as to_utf8_replacing
// writes it.
void append_replacing(std::string &out, std::string_view key)
{
    for (size_t i = 0; i < key.size();) {
        const auto byte = static_cast<unsigned char>(key[i]);
        if (byte == 0xED && i + 2 < key.size() && static_cast<unsigned char>(key[i + 1]) >= 0xA0) {
            out += '?';
            i += 3;
        } else {
            out += key[i++];
        }
    }
}

// Appends what follows an entry's name in its token: "/" for a sub-folder
// (links not followed), "|size" with the entry's own size for anything
// else, nothing when its type or size cannot be read.
void append_token_suffix(std::string &out, int folderFd, const dirent &entry)
{
    if (entry.d_type == DT_DIR) {
        out += '/';
        return;
    }
    struct stat info {};
    if (fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (entry.d_type == DT_UNKNOWN && S_ISDIR(info.st_mode)) {
        out += '/';
        return;
    }
    out += '|';
    out += std::to_string(static_cast<long long>(info.st_size));
}

// Every key of one listing lives in one buffer, addressed by offset and
// length: a folder of 10 000 entries would otherwise make tens of thousands
// of small allocations.
struct Span
{
    size_t offset = 0;
    size_t size = 0;
};

class KeyBuffer
{
public:
    size_t mark() const { return m_bytes.size(); }
    Span since(size_t mark) const { return {mark, m_bytes.size() - mark}; }
    std::string_view view(Span span) const { return std::string_view(m_bytes).substr(span.offset, span.size); }
    std::string &bytes() { return m_bytes; }

    bool is_ascii(Span span) const
    {
        const std::string_view bytes = view(span);
        return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }

    // Appends an ASCII key lowered byte by byte (index-based, as the buffer
    // may move while it grows).
    Span lowered_ascii(Span key)
    {
        const size_t start = mark();
        m_bytes.resize(start + key.size);
        for (size_t i = 0; i < key.size; ++i) {
            const char c = m_bytes[key.offset + i];
            m_bytes[start + i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return since(start);
    }

    Span add(QStringView text)
    {
        const size_t start = mark();
        append_order_key(m_bytes, text);
        return since(start);
    }

private:
    std::string m_bytes;
};

struct ChildToken
{
    Span key;     // the token as an order key, case kept
    Span lowered; // what the tokens are ordered by
};

std::optional<DnaRecord> folder_record(const std::string &native, const QString &name)
{
    const std::unique_ptr<DIR, DirCloser> folder(opendir(native.c_str()));
    if (!folder)
        return std::nullopt;
    const int folderFd = dirfd(folder.get());
    const bool windows = platform::is_windows_profile();

    KeyBuffer keys;
    std::vector<Span> names;
    std::vector<ChildToken> tokens;
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(folder.get());
        if (!entry) {
            if (errno != 0)
                return std::nullopt;
            break;
        }
        const std::string_view rawName(entry->d_name);
        if (rawName == "." || rawName == "..")
            continue;
        const QString entryName = decode_fs_name(rawName);
        const size_t tokenStart = keys.mark();
        append_order_key(keys.bytes(), entryName);
        const Span nameKey = keys.since(tokenStart);
        append_token_suffix(keys.bytes(), folderFd, *entry);
        const Span token = keys.since(tokenStart);
        if (keys.is_ascii(token)) {
            tokens.push_back({token, keys.lowered_ascii(token)});
        } else {
            // Lowered from the text itself: a key holding an undecodable
            // byte does not decode back to it.
            const std::string_view suffix = keys.view(token).substr(nameKey.size);
            const QString text = entryName + QLatin1String(suffix.data(), static_cast<qsizetype>(suffix.size()));
            tokens.push_back({token, keys.add(textnum::lower(text))});
        }
        names.push_back(windows ? keys.add(norm_entry(entryName)) : nameKey);
    }

    std::sort(names.begin(), names.end(), [&keys](Span a, Span b) { return keys.view(a) < keys.view(b); });
    std::string hashInput;
    hashInput.reserve(keys.bytes().size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            hashInput += '\n';
        append_replacing(hashInput, keys.view(names[i]));
    }
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(hashInput.data(), static_cast<qsizetype>(hashInput.size())),
                                                       QCryptographicHash::Sha256).toHex();

    // Only the first few tokens are stored: order just those, ties kept in
    // listing order as a stable sort of all of them would.
    std::vector<size_t> order(tokens.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const size_t kept = std::min(order.size(), kStoredTokenLimit);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                      [&keys, &tokens](size_t a, size_t b) {
                          const int compared = keys.view(tokens[a].lowered).compare(keys.view(tokens[b].lowered));
                          return compared != 0 ? compared < 0 : a < b;
                      });

    DnaRecord children = DnaRecord::array();
    for (size_t i = 0; i < kept; ++i) {
        std::string text;
        append_replacing(text, keys.view(tokens[order[i]].key));
        children.push_back(std::move(text));
    }

    DnaRecord record = DnaRecord::object();
    record["kind"] = "folder";
    record["name"] = to_utf8_replacing(name);
    record["child_count"] = static_cast<std::int64_t>(names.size());
    record["children"] = std::move(children);
    record["children_hash"] = digest.toStdString();
    return record;
}

DnaRecord file_record(const struct stat &info, const QString &name)
{
    // Seconds plus nanoseconds as one double, the way the modification time
    // has always been read, then two decimals.
    const double seconds = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) * 1e-9;
    DnaRecord record = DnaRecord::object();
    record["kind"] = "file";
    record["name"] = to_utf8_replacing(name);
    record["size"] = static_cast<std::int64_t>(info.st_size);
    record["mtime"] = textnum::round_to(seconds, 2);
    return record;
}

} // namespace

QString norm_entry(const QString &token)
{
    if (platform::is_windows_profile())
        return textnum::lower(token);
    return token;
}

std::optional<DnaRecord> compute_dna(const std::optional<QString> &path)
{
    const QString raw = textnum::strip(path.value_or(QString()));
    if (raw.isEmpty())
        return std::nullopt;
    // Nothing on another machine or a removable drive is ever listed or read.
    if (is_network_path(raw) || platform::windows::is_removable_or_network_drive(raw))
        return std::nullopt;

    const std::string native = encode_fs_name(raw);
    if (native.find('\0') != std::string::npos)
        return std::nullopt; // no file-system object can have such a name

    struct stat info {};
    if (::stat(native.c_str(), &info) != 0)
        return std::nullopt;
    if (S_ISDIR(info.st_mode))
        return folder_record(native, final_component(raw));
    if (S_ISREG(info.st_mode))
        return file_record(info, final_component(raw));
    return std::nullopt;
}

std::optional<QString> serialize_dna(const std::optional<DnaRecord> &dna)
{
    if (!dna || !truthy(*dna))
        return std::nullopt;
    std::string out;
    try {
        if (!write_compact(*dna, out))
            return std::nullopt;
    } catch (const nlohmann::json::exception &) {
        return std::nullopt; // text that is not valid UTF-8
    }
    return QString::fromStdString(out);
}

std::optional<DnaRecord> parse_dna(const QString &raw)
{
    if (raw.isEmpty())
        return std::nullopt;
    const std::string utf8 = to_utf8_replacing(raw);
    DnaRecord parsed = DnaRecord::parse(utf8, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

std::optional<DnaRecord> parse_dna(const std::optional<QString> &raw)
{
    return raw ? parse_dna(*raw) : std::nullopt;
}

std::optional<DnaRecord> parse_dna(const QVariant &raw)
{
    if (raw.typeId() != QMetaType::QString)
        return std::nullopt;
    return parse_dna(raw.toString());
}

int score_dna(const DnaRecord &stored, const DnaRecord &candidate)
{
    if (!stored.is_object() || !candidate.is_object())
        return 0;
    const DnaRecord &kind = member(stored, "kind");
    if (!truthy(kind) || kind != member(candidate, "kind"))
        return 0;

    const QString name1 = norm_entry(name_text(member(stored, "name")));
    const QString name2 = norm_entry(name_text(member(candidate, "name")));
    const bool namesMatch = !name1.isEmpty() && name1 == name2;

    if (kind == "folder")
        return folder_score(stored, candidate, namesMatch);
    if (kind == "file")
        return file_score(stored, candidate, namesMatch);
    return 0;
}

int score_dna(const std::optional<DnaRecord> &stored, const std::optional<DnaRecord> &candidate)
{
    if (!stored || !candidate)
        return 0;
    return score_dna(*stored, *candidate);
}

std::optional<OfferKeys> offer_keys(const DnaRecord &candidate)
{
    // Without the same name a file scores 70 at most, a folder 75 (its
    // entries and count) unless all its entry names hash alike.
    if (platform::is_windows_profile() || !candidate.is_object())
        return std::nullopt;
    const DnaRecord &kind = member(candidate, "kind");
    if (kind != "file" && kind != "folder")
        return std::nullopt;
    OfferKeys keys{name_text(member(candidate, "name")), QString()};
    const DnaRecord &hash = member(candidate, "children_hash");
    if (kind == "folder" && hash.is_string())
        keys.children_hash = as_text(hash);
    return keys;
}

} // namespace kestrune::core
