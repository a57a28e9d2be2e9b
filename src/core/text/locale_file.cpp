#include "core/text/locale_file.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <vector>

namespace kestrune::core {

// Builds the member table straight from the parser's events: no document
// tree is made, so neither an object with very many members (an ordered
// tree inserts each one in linear time) nor deep nesting costs more than
// the bytes that hold them. Arrays and whatever they hold are skipped.
class LocaleTextsBuilder final : public nlohmann::json_sax<nlohmann::json>
{
public:
    LocaleTexts texts;
    QString error;

    bool null() override { return other(); }
    bool boolean(bool) override { return other(); }
    bool number_integer(number_integer_t) override { return other(); }
    bool number_unsigned(number_unsigned_t) override { return other(); }
    bool number_float(number_float_t, const string_t &) override { return other(); }
    bool binary(binary_t &) override { return other(); }

    bool string(string_t &value) override
    {
        if (!insideAnObject())
            return false;
        if (m_frames.back() != SKIPPED)
            put(LocaleTexts::Member{-1, true, QString::fromStdString(value)});
        return true;
    }

    bool key(string_t &value) override
    {
        if (m_frames.back() != SKIPPED)
            m_key = QString::fromStdString(value);
        return true;
    }

    bool start_object(std::size_t) override
    {
        if (m_frames.empty()) {
            m_frames.push_back(0);
            return true;
        }
        if (m_frames.back() == SKIPPED) {
            m_frames.push_back(SKIPPED);
            return true;
        }
        const int object = m_nextObject++;
        put(LocaleTexts::Member{object, false, {}});
        m_frames.push_back(object);
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (!other())
            return false;
        m_frames.push_back(SKIPPED);
        return true;
    }

    bool end_object() override { return pop(); }
    bool end_array() override { return pop(); }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &failure) override
    {
        error = QString::fromUtf8(failure.what());
        return false;
    }

private:
    static constexpr int SKIPPED = -1;

    bool insideAnObject()
    {
        if (!m_frames.empty())
            return true;
        error = QStringLiteral("the file does not hold an object");
        return false;
    }

    bool other()
    {
        if (!insideAnObject())
            return false;
        if (m_frames.back() != SKIPPED)
            put(LocaleTexts::Member{});
        return true;
    }

    bool pop()
    {
        m_frames.pop_back();
        return true;
    }

    void put(LocaleTexts::Member member)
    {
        // A name given twice keeps its last value, as a document would.
        texts.m_members.insert({m_frames.back(), m_key}, std::move(member));
    }

    // The object number of each open object, SKIPPED inside an array.
    std::vector<int> m_frames;
    QString m_key;
    int m_nextObject = 1;
};

std::optional<QString> LocaleTexts::text(QStringView dotted_key) const
{
    int object = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype dot = dotted_key.indexOf(u'.', start);
        const QStringView name = dot < 0 ? dotted_key.sliced(start) : dotted_key.sliced(start, dot - start);
        const auto member = m_members.constFind({object, name.toString()});
        if (member == m_members.constEnd())
            return std::nullopt;
        if (dot < 0)
            return member->is_text ? std::optional<QString>(member->text) : std::nullopt;
        if (member->object < 0)
            return std::nullopt;
        object = member->object;
        start = dot + 1;
    }
}

std::optional<LocaleTexts> parse_locale_texts(QByteArrayView bytes, QString &error)
{
    if (bytes.size() > LOCALE_FILE_MAX_BYTES) {
        error = QStringLiteral("the file is larger than %1 bytes").arg(LOCALE_FILE_MAX_BYTES);
        return std::nullopt;
    }
    LocaleTextsBuilder builder;
    if (!nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &builder)) {
        error = builder.error;
        return std::nullopt;
    }
    return std::move(builder.texts);
}

std::optional<LocaleTexts> read_locale_file(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    // One byte past the cap tells an oversized file from one at the cap,
    // also where the size is not known beforehand.
    const QByteArray bytes = file.read(LOCALE_FILE_MAX_BYTES + 1);
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return std::nullopt;
    }
    return parse_locale_texts(bytes, error);
}

} // namespace kestrune::core
