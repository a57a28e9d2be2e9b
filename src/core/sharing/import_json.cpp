#include "core/sharing/import_json.h"

#include "core/sharing/import_file.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>

#include <unistd.h>

namespace kestrune::core {

namespace {

using json = nlohmann::ordered_json;

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool stop_asked(const std::atomic_bool *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// The file's bytes as the parser takes them, a chunk at a time, so a file
// is never held whole beside the document it becomes. At most the cap plus
// one byte is read, so a file that grew past the cap after it was measured
// is still told apart from one at the cap.
class ChunkSource
{
public:
    ChunkSource(int fd, const std::atomic_bool *stop) : m_fd(fd), m_stop(stop) {}

    bool failed() const { return m_failed; }
    bool too_large() const { return m_total > kMaxImportFileBytes; }

    // True when the next byte is there; reads the next chunk when needed.
    bool ready()
    {
        if (m_position < m_length)
            return true;
        m_position = 0;
        m_length = 0;
        while (!m_done && m_length == 0)
            fill();
        return m_length > 0;
    }
    char peek() const { return m_chunk[m_position]; }
    void advance() { ++m_position; }
    // The first bytes of the file, without taking them.
    bool starts_with(const char *prefix, size_t size)
    {
        while (!m_done && m_length < size)
            fill();
        return m_length >= size && std::memcmp(m_chunk, prefix, size) == 0;
    }

private:
    void fill()
    {
        if (stop_asked(m_stop) || too_large()) {
            m_failed = stop_asked(m_stop);
            m_done = true;
            return;
        }
        const qint64 room = qint64(sizeof m_chunk) - qint64(m_length);
        const qint64 wanted = qMin<qint64>(room, kMaxImportFileBytes + 1 - m_total);
        const ssize_t got = ::read(m_fd, m_chunk + m_length, size_t(wanted));
        if (got < 0 && errno == EINTR)
            return;
        m_failed = got < 0;
        m_done = got <= 0;
        if (got > 0) {
            m_length += size_t(got);
            m_total += got;
        }
    }

    int m_fd;
    const std::atomic_bool *m_stop;
    char m_chunk[64 * 1024];
    size_t m_position = 0;
    size_t m_length = 0;
    qint64 m_total = 0;
    bool m_done = false;
    bool m_failed = false;
};

// The parser's view of a source: an input iterator, equal to the end once
// the source has no more bytes.
class ChunkIterator
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = char;

    ChunkIterator() = default;
    explicit ChunkIterator(ChunkSource *source) : m_source(source && source->ready() ? source : nullptr) {}

    char operator*() const { return m_source->peek(); }
    ChunkIterator &operator++()
    {
        m_source->advance();
        if (!m_source->ready())
            m_source = nullptr;
        return *this;
    }
    bool operator==(const ChunkIterator &other) const { return m_source == other.m_source; }
    bool operator!=(const ChunkIterator &other) const { return m_source != other.m_source; }

private:
    ChunkSource *m_source = nullptr;
};

// Builds the document as the library's own parser does, but ends the
// parse at the first container past the limit or at a stop request: the
// parser keeps a stack entry per open level, so a deep file read to its
// end would cost memory in proportion to its size before it is refused.
// Copying, comparing or writing a document also recurses once per level.
class LimitedDocument
{
public:
    LimitedDocument(json &root, const std::atomic_bool *stop) : m_dom(root, true), m_stop(stop) {}

    bool too_deep() const { return m_too_deep; }

    bool null() { return going() && m_dom.null(); }
    bool boolean(bool value) { return going() && m_dom.boolean(value); }
    bool number_integer(json::number_integer_t value) { return going() && m_dom.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return going() && m_dom.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t &text)
    {
        return going() && m_dom.number_float(value, text);
    }
    bool string(json::string_t &value) { return going() && m_dom.string(value); }
    bool binary(json::binary_t &value) { return going() && m_dom.binary(value); }
    bool key(json::string_t &value) { return going() && m_dom.key(value); }
    bool start_object(std::size_t size) { return open() && m_dom.start_object(size); }
    bool start_array(std::size_t size) { return open() && m_dom.start_array(size); }
    bool end_object()
    {
        --m_depth;
        return m_dom.end_object();
    }
    bool end_array()
    {
        --m_depth;
        return m_dom.end_array();
    }
    template<class Error>
    bool parse_error(std::size_t position, const std::string &token, const Error &error)
    {
        return m_dom.parse_error(position, token, error);
    }

private:
    bool going() const { return !stop_asked(m_stop); }

    bool open()
    {
        if (!going())
            return false;
        if (m_depth >= kMaxImportNesting) {
            m_too_deep = true;
            return false;
        }
        ++m_depth;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<json> m_dom;
    const std::atomic_bool *m_stop;
    int m_depth = 0;
    bool m_too_deep = false;
};

// The parser's error text; empty when the whole document was read.
template<typename Iterator>
QString parse_into(LimitedDocument &builder, Iterator first, Iterator last)
{
    try {
        if (json::sax_parse(std::move(first), std::move(last), &builder, json::input_format_t::json, true))
            return QString();
    } catch (const json::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("no JSON value");
}

} // namespace

LimitedParse parse_limited(const QByteArray &bytes, const std::atomic_bool *stop)
{
    LimitedParse parse;
    parse.byte_order_mark = bytes.startsWith(kByteOrderMark);
    if (parse.byte_order_mark)
        return parse;
    LimitedDocument builder(parse.document, stop);
    parse.error = parse_into(builder, bytes.constBegin(), bytes.constEnd());
    parse.too_deep = builder.too_deep();
    return parse;
}

LimitedParse parse_limited(int fd, const std::atomic_bool *stop)
{
    LimitedParse parse;
    auto source = std::make_unique<ChunkSource>(fd, stop);
    parse.byte_order_mark = source->starts_with(kByteOrderMark, sizeof kByteOrderMark - 1);
    if (!parse.byte_order_mark) {
        LimitedDocument builder(parse.document, stop);
        parse.error = parse_into(builder, ChunkIterator(source.get()), ChunkIterator());
        parse.too_deep = builder.too_deep();
    }
    parse.unreadable = source->failed();
    parse.too_large = source->too_large();
    return parse;
}

} // namespace kestrune::core
