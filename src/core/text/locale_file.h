#pragma once

// The reader of one locale file. A locale file is outside input: anyone who
// can write to the locales folder decides what it holds, and every window
// asks it for texts from the first one on. So the reader takes a JSON
// object of nested objects whose leaves are texts, keeps nothing else, and
// its cost and memory grow with the file's size alone, which is capped:
// a file of a hundred thousand keys or a hundred thousand levels is read
// as quickly as its bytes allow, without recursion.

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace kestrune::core {

// The largest locale file read; the shipped ones are a few KiB.
inline constexpr qint64 LOCALE_FILE_MAX_BYTES = 1024 * 1024;

// The texts of one locale file under their dotted keys.
class LocaleTexts
{
public:
    // The text under the dotted key ("dock.exit"); nothing when the key
    // ends at an object or at a value that is not a text, or walks through
    // a text. A member whose name holds a dot is never reached.
    std::optional<QString> text(QStringView dotted_key) const;

    // Number of members kept (objects, texts and other values together).
    qsizetype member_count() const { return m_members.size(); }

private:
    friend class LocaleTextsBuilder;

    // A member of an object: another object (its number), a text, or a
    // value of another kind, kept so that a later duplicate still hides an
    // earlier one as in any JSON reader.
    struct Member
    {
        int object = -1;
        bool is_text = false;
        QString text;
    };

    // Members by (number of the object holding them, name); the file's
    // outer object is number 0.
    QHash<std::pair<int, QString>, Member> m_members;
};

// The texts of a locale file's bytes, or nothing with the reason in error:
// more bytes than the cap, not JSON (invalid UTF-8 included), or not an
// object at the top.
std::optional<LocaleTexts> parse_locale_texts(QByteArrayView bytes, QString &error);

// The same for a file on disk; at most the cap plus one byte is read.
std::optional<LocaleTexts> read_locale_file(const QString &path, QString &error);

} // namespace kestrune::core
