#pragma once

// The value rules of rows read from workspace files and backups. A file's
// value may have any JSON type; these helpers say what each step makes of
// it: a missing key takes the step's default, a present null stays null,
// and a value of the wrong type fails the whole operation with an error
// that names its kind (the log line of the failure carries it).

#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace kestrune::core {

class Connection;
class Row;

// A value in a file that a step cannot use.
class ContentError : public std::runtime_error
{
public:
    ContentError(const char *kind, const QString &message);
    const char *kind() const { return m_kind; }

private:
    const char *m_kind;
};

// The kind and the text of an error that ends an analysis, an import or a
// restore, for their log lines.
QString error_kind_name(const std::exception &error);

// The value at `key`, or `fallback` when the key is missing (a null stays).
nlohmann::ordered_json value_or(const nlohmann::ordered_json &object, const char *key,
                                const nlohmann::ordered_json &fallback);
// Text at `key`: missing or null give `fallback`; any other non-text value
// is a TypeError.
QString text_field(const nlohmann::ordered_json &object, const char *key, const QString &fallback = QString());
QString text_of(const nlohmann::ordered_json &value, const QString &fallback = QString());
// Any value as text the way the writer of the files shows it ("5", "True").
QString display_text(const nlohmann::ordered_json &value);

// A whole number: numbers are truncated toward zero (true is 1), text must
// hold a decimal integer; anything else is an error of its kind.
qint64 whole_number(const nlohmann::ordered_json &value);
// The same, clamped to [low, high]: a number beyond the 64-bit range still
// converts and takes the nearer limit.
qint64 clamped_whole_number(const nlohmann::ordered_json &value, qint64 low, qint64 high);
// "missing or false in the usual sense": null, false, 0, "", [] and {}.
bool truthy(const nlohmann::ordered_json &value);
// A decimal integer in text, blanks around it allowed.
std::optional<qint64> integer_text(const QString &text);

// A key for ids of a file as they compare there: 1 and 1.0 are one key,
// "1" another; nothing for null; an array or object is a TypeError.
std::optional<std::string> id_key(const nlohmann::ordered_json &value);
std::string id_key(qint64 value);

// Database values and file values, both ways.
nlohmann::ordered_json json_of(const QVariant &value);
nlohmann::ordered_json json_of(const Row &row);
QVariant bind_of(const nlohmann::ordered_json &value);

// Adds the file's smart rule to the local folder, unless the folder has the
// same rule (field, operator and value) already: an import or a restore
// run twice adds it once.
void add_smart_rule_once(Connection &conn, qint64 folder_id, const nlohmann::ordered_json &rule);

QString text_lower(const QString &text);
bool starts_with_text(const QString &text, const char *prefix);
QString remove_all(QString text, const char *what);

// Local time now as "YYYY-MM-DDTHH:MM:SS", with ".ffffff" unless the
// microseconds are zero.
QString iso_local_now();
QString iso_local_time(qint64 seconds, int microseconds);
QString new_uuid();

} // namespace kestrune::core
