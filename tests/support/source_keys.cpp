/*
 * Reads C++ source text without a compiler and gathers the translation keys passed to t(), each
 * with its file, line and English text. The text is first cut into tokens, then FileScan pairs the
 * brackets and finds the function bodies, and KeyCollector walks the result. It takes direct calls
 * of t() first, then calls of functions that pass their own parameters on to t(), and last the
 * rows of key tables, since each pass relies on what the earlier ones noted. What cannot be traced
 * to a spelled key goes into the unresolved list with a reason. The folder version feeds its files
 * one by one into the same result.
 */
#include "support/source_keys.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>

namespace kestrune::test {

namespace {

struct Token
{
    enum Kind { Text, Char, Ident, Number, Punct };
    Kind kind;
    std::string text; // a Text's decoded UTF-8 value, else the token as written
    // The line the token starts on, counted from 1; the padding FileScan adds has 0.
    int line;
};

using Tokens = std::vector<Token>;

// Appends one code point as one to four bytes, the lead byte carrying the top bits. For 0xE9 the
// two-byte branch gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void append_utf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // For 0x2026 the three bytes are 0xE2, 0x80 and 0xA6.
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The value of an escape sequence starting at `at` (just past the
// backslash); `at` ends behind it.
void decode_escape(const std::string &src, size_t &at, std::string &out)
{
    const char c = src[at++];
    // Reads at most `digits` hex digits and stops early at the first character that is none, or at
    // the end of the source.
    const auto hex = [&](size_t digits) {
        char32_t code = 0;
        for (size_t i = 0; i < digits && at < src.size() && std::isxdigit(static_cast<unsigned char>(src[at])); ++i)
            code = code * 16 + char32_t(std::stoi(std::string(1, src[at++]), nullptr, 16));
        return code;
    };
    switch (c) {
    case 'n': out += '\n'; break;
    case 't': out += '\t'; break;
    case 'r': out += '\r'; break;
    case '0': out += '\0'; break;
    case 'u': append_utf8(out, hex(4)); break;
    case 'U': append_utf8(out, hex(8)); break;
    case 'x': out += char(hex(2)); break;
    default: out += c; break; // \\ \" \' \?
    }
}

// Digits count too, so a caller that wants the start of a name has to rule them out itself. The
// cast matters because isalnum is undefined for a negative char, which a UTF-8 byte may be.
bool ident_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Comments and blanks leave no token, so the neighbours of a token are its neighbours in the code.
// Preprocessor lines get no special treatment and are cut up like the rest.
Tokens tokenize(const std::string &src)
{
    Tokens out;
    int line = 1;
    size_t i = 0;
    // For comments and raw strings, which are jumped over in one step: the main loop counts only
    // the line breaks it lands on itself.
    const auto count_lines = [&](size_t from, size_t to) {
        line += int(std::count(src.begin() + from, src.begin() + to, '\n'));
    };
    while (i < src.size()) {
        const char c = src[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (src.compare(i, 2, "//") == 0) {
            // Stops on the line break rather than behind it, so that the next round counts it.
            i = src.find('\n', i);
            if (i == std::string::npos)
                i = src.size();
        } else if (src.compare(i, 2, "/*") == 0) {
            const size_t end = src.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? src.size() : end + 2;
            count_lines(i, stop);
            i = stop;
        } else if (ident_char(c) && !std::isdigit(static_cast<unsigned char>(c))) {
            size_t end = i;
            while (end < src.size() && ident_char(src[end]))
                ++end;
            const std::string word = src.substr(i, end - i);
            const bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
            const bool raw_prefix = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            if (end < src.size() && src[end] == '"' && raw_prefix) {
                // R"delim( ... )delim"
                const size_t open = src.find('(', end);
                // The delimiter between the quote and the parenthesis is part of the end mark: for
                // R"x(a)x" the text ends at )x", and a plain )" inside it would not end it.
                const std::string close = ")" + src.substr(end + 1, open - end - 1) + "\"";
                const size_t stop = src.find(close, open);
                // Taken as it stands, since a raw string has no escapes, and pushed before its
                // lines are counted, so the token keeps the line it starts on.
                out.push_back({Token::Text, src.substr(open + 1, stop - open - 1), line});
                count_lines(i, stop);
                i = stop + close.size();
            } else if (end < src.size() && (src[end] == '"' || src[end] == '\'') && prefix) {
                i = end; // the literal follows; its prefix changes nothing here
            } else {
                out.push_back({Token::Ident, word, line});
                i = end;
            }
        } else if (c == '"' || c == '\'') {
            std::string value;
            size_t at = i + 1;
            // A line break ends the literal too, so a lone apostrophe, say in an #error text, does
            // not swallow the rest of the file.
            while (at < src.size() && src[at] != c && src[at] != '\n') {
                // Steps past the backslash and lets decode_escape take the next character, so an
                // escaped quote does not end the literal.
                if (src[at] == '\\')
                    decode_escape(src, ++at, value);
                else
                    value += src[at++];
            }
            out.push_back({c == '"' ? Token::Text : Token::Char, value, line});
            i = at + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t end = i;
            // The apostrophe belongs to the number in 1'000'000; otherwise it would open a
            // character literal.
            while (end < src.size() && (ident_char(src[end]) || src[end] == '.' || src[end] == '\''))
                ++end;
            out.push_back({Token::Number, src.substr(i, end - i), line});
            i = end;
        } else if (src.compare(i, 2, "::") == 0 || src.compare(i, 2, "->") == 0) {
            // Kept as one token each, so that the tests for a qualified name or a member access
            // need to look at a single token before the name. Other operators fall apart into
            // single characters.
            out.push_back({Token::Punct, src.substr(i, 2), line});
            i += 2;
        } else {
            out.push_back({Token::Punct, std::string(1, c), line});
            ++i;
        }
    }
    return out;
}

// Words after which an expression starts: a name that follows one of them
// is used, never declared (`else t(...)` calls t, `QString t(...)` declares
// it). Q_EMIT and emit stand for nothing once the preprocessor has run.
bool starts_an_expression(const std::string &word)
{
    static const std::set<std::string> words{
        "return", "co_return", "co_yield", "co_await", "throw", "else", "do",      "case",   "sizeof",
        "delete", "and",       "or",       "not",      "xor",   "bitand", "bitor", "compl", "and_eq",
        "or_eq",  "xor_eq",    "not_eq",   "Q_EMIT",   "emit"};
    return words.count(word) > 0;
}

// At least two parts joined by dots, the first starting with a letter: "menu.open" and "menu.2nd"
// fit, "menu" and "Menu.open" do not.
bool is_key_shaped(const std::string &text)
{
    static const QRegularExpression shape(QStringLiteral("^[a-z][a-z0-9_]*(\\.[a-z0-9_]+)+$"));
    return shape.match(QString::fromStdString(text)).hasMatch();
}

// A half-open range of tokens.
struct Range
{
    size_t begin = 0;
    size_t end = 0;
    size_t size() const { return end - begin; }
};

// What an argument is made of.
struct Source
{
    enum Kind {
        Missing,  // the call has no such argument
        Literal,  // spelled texts only
        Built,    // spelled texts mixed with other values
        Param,    // a parameter of an enclosing function or lambda
        Member,   // a member of a table row (entry.key, rows[i].key)
        Other,    // anything else
    } kind = Missing;
    QString text;      // Literal: the text
    // A Literal fills this as well, with one entry for each operand of '+'.
    QStringList parts; // Built: its spelled parts
    int scope = -1;    // Param: the function scope
    int param = -1;    // Param: the parameter's index

    static Source of(Kind kind)
    {
        Source source;
        source.kind = kind;
        return source;
    }
};

// Positions are token indexes, and a scope is referred to by its index in FileScan's list. A
// parameter's place in `params` is also the place of its argument in a call, which is how a
// forwarder's callers are read.
struct Scope
{
    size_t body = 0;      // the opening brace
    // The parenthesis that opens the parameter list; it tells a definition from a call of the same
    // name.
    size_t params_open = 0;
    std::string name;     // empty for an unnamed lambda
    std::vector<std::string> params;
};

// One file's tokens with their brackets matched and their function scopes.
class FileScan
{
public:
    explicit FileScan(const std::string &source)
        : m_tokens(tokenize(source))
    {
        // Padding, so look-ahead never runs off the end.
        for (int i = 0; i < 4; ++i)
            m_tokens.push_back({Token::Punct, ";", 0});
        // Has to come after the padding, so that the table covers it, and before find_scopes,
        // which relies on match() and arguments().
        match_brackets();
        find_scopes();
    }

    const Tokens &tokens() const { return m_tokens; }
    const std::vector<Scope> &scopes() const { return m_scopes; }

    // An index past the end gives false instead of a bad read. Texts are left out, so the string
    // "(" is not taken for a bracket.
    bool is(size_t at, const char *text) const { return at < m_tokens.size() && m_tokens[at].text == text && m_tokens[at].kind != Token::Text; }

    // Works both ways, from an opening bracket to its closing one and back. It gives 0 for a token
    // that is no bracket and for a closing bracket that nothing opened.
    size_t match(size_t at) const { return m_match.at(at); }

    // The arguments of the call whose '(' is at `open`.
    std::vector<Range> arguments(size_t open) const
    {
        std::vector<Range> out;
        const size_t close = match(open);
        size_t start = open + 1;
        for (size_t at = open + 1; at < close; ++at) {
            const std::string &text = m_tokens[at].text;
            if (m_tokens[at].kind == Token::Punct && (text == "(" || text == "[" || text == "{")) {
                // Jumps to the closing bracket, so commas inside do not split: t("a.b", f(x, y))
                // has two arguments, not three.
                at = match(at);
            } else if (is(at, ",")) {
                out.push_back({start, at});
                start = at + 1;
            }
        }
        // The last argument has no comma behind it. Empty parentheses give an empty list, not one
        // empty argument.
        if (close > open + 1)
            out.push_back({start, close});
        return out;
    }

    // The text of a range as written, without blanks.
    QString spelled(Range range) const
    {
        std::string out;
        for (size_t at = range.begin; at < range.end; ++at)
            out += m_tokens[at].kind == Token::Text ? '"' + m_tokens[at].text + '"' : m_tokens[at].text;
        return QString::fromStdString(out);
    }

    // Sorts an argument by trying the most telling form first: spelled text, then a parameter of a
    // function around `at`, then a member chain. Whatever is left is Other, and an empty range is
    // Missing.
    Source source_of(Range arg, size_t at) const
    {
        if (arg.size() == 0)
            return {};
        if (auto literal = literal_of(arg))
            return *literal;
        // Looks through a wrapper here as well, so QString::fromUtf8(key) still counts as the
        // parameter `key`.
        const Range inner = unwrapped(arg);
        if (inner.size() == 1 && m_tokens[inner.begin].kind == Token::Ident) {
            if (auto param = parameter(m_tokens[inner.begin].text, at))
                return *param;
            // A single name that is no parameter, such as a local variable or a constant; its
            // value is not followed.
            return Source::of(Source::Other);
        }
        // Only names, numbers, dots, arrows and square brackets may appear, as in `entry.key` or
        // `rows[i].key`. A parenthesis or an operator makes it Other.
        bool member = inner.size() >= 3 && m_tokens[inner.begin].kind == Token::Ident;
        for (size_t i = inner.begin; i < inner.end && member; ++i) {
            const Token &token = m_tokens[i];
            member = token.kind == Token::Ident || token.kind == Token::Number || is(i, ".") || is(i, "->")
                     || is(i, "[") || is(i, "]");
        }
        if (member && (is(inner.begin + 1, ".") || is(inner.begin + 1, "->") || is(inner.begin + 1, "[")))
            return Source::of(Source::Member);
        return Source::of(Source::Other);
    }

    // The function scopes around `at`, innermost first.
    std::vector<int> scopes_around(size_t at) const
    {
        std::vector<int> out;
        for (int scope = 0; scope < int(m_scopes.size()); ++scope) {
            const size_t body = m_scopes[scope].body;
            if (body < at && match(body) > at)
                out.push_back(scope);
        }
        // Scopes around the same place are nested, so the one whose brace comes last is the
        // innermost. A lambda's parameter thereby hides one of the same name in the function
        // around it.
        std::sort(out.begin(), out.end(), [this](int a, int b) { return m_scopes[a].body > m_scopes[b].body; });
        return out;
    }

private:
    // Texts joined by '+', each spelled ("a" "b"), or wrapped in one of
    // Qt's literal makers.
    std::optional<Source> literal_of(Range arg) const
    {
        // Splits the range at each '+' outside parentheses and tries every operand by itself. "a"
        // + "b" becomes the Literal "ab", while "a" + name + "b" becomes Built with the parts "a"
        // and "b".
        Source out = Source::of(Source::Literal);
        std::string text;
        size_t at = arg.begin;
        bool spelled_only = true;
        while (at < arg.end) {
            size_t operand_end = at;
            while (operand_end < arg.end && !is(operand_end, "+")) {
                // A '+' inside a call's parentheses belongs to that call and does not split the
                // operand.
                if (is(operand_end, "("))
                    operand_end = match(operand_end);
                ++operand_end;
            }
            if (auto piece = spelled_text({at, operand_end})) {
                text += *piece;
                out.parts << QString::fromStdString(*piece);
            } else {
                spelled_only = false;
            }
            at = operand_end + 1;
        }
        // No operand was spelled, so this is no text at all and source_of goes on to its other
        // forms.
        if (out.parts.isEmpty())
            return std::nullopt;
        if (!spelled_only) {
            Source built = Source::of(Source::Built);
            built.parts = out.parts;
            return built;
        }
        out.text = QString::fromStdString(text);
        return out;
    }

    std::optional<std::string> spelled_text(Range range) const
    {
        const Range inner = unwrapped(range);
        if (inner.size() == 0)
            return std::nullopt;
        std::string text;
        // Neighbouring literals are joined without a sign between them, as the compiler does; one
        // token of another kind makes the whole operand unspelled.
        for (size_t at = inner.begin; at < inner.end; ++at) {
            if (m_tokens[at].kind != Token::Text)
                return std::nullopt;
            text += m_tokens[at].text;
        }
        return text;
    }

    // The range inside QStringLiteral(...), QString::fromUtf8(...) and the
    // like; the range itself when it is not wrapped.
    Range unwrapped(Range range) const
    {
        static const std::set<std::string> makers{"QStringLiteral", "QLatin1String", "QLatin1StringView", "QString",
                                                  "QStringView",    "QByteArrayLiteral"};
        static const std::set<std::string> statics{"fromUtf8", "fromLatin1", "fromStdString"};
        size_t open = range.begin + 1;
        const Token &first = m_tokens[range.begin];
        if (first.kind != Token::Ident || !makers.count(first.text))
            return range;
        if (first.text == "QString" && is(range.begin + 1, "::")) {
            if (!statics.count(m_tokens[range.begin + 2].text))
                return range;
            // In QString::fromUtf8(...) the class, the "::" and the function name come before the
            // parenthesis, which is therefore the fourth token.
            open = range.begin + 3;
        }
        // The wrapper has to span the whole range. QString("a").arg(x) closes too early, so it
        // stays as it is and is not read as the text "a".
        if (!is(open, "(") || match(open) + 1 != range.end)
            return range;
        return {open + 1, match(open)};
    }

    std::optional<Source> parameter(const std::string &name, size_t at) const
    {
        for (int scope : scopes_around(at)) {
            const auto &params = m_scopes[scope].params;
            const auto found = std::find(params.begin(), params.end(), name);
            if (found != params.end()) {
                Source source = Source::of(Source::Param);
                source.scope = scope;
                source.param = int(found - params.begin());
                return source;
            }
        }
        return std::nullopt;
    }

    void match_brackets()
    {
        // Every entry starts as 0, which stays the mark for a token without a partner.
        m_match.assign(m_tokens.size(), 0);
        std::vector<size_t> open;
        for (size_t at = 0; at < m_tokens.size(); ++at) {
            // Brackets inside strings and character literals are not punctuation and must not
            // upset the pairing.
            if (m_tokens[at].kind != Token::Punct)
                continue;
            const std::string &text = m_tokens[at].text;
            if (text == "(" || text == "[" || text == "{") {
                open.push_back(at);
            } else if ((text == ")" || text == "]" || text == "}") && !open.empty()) {
                m_match[open.back()] = at;
                m_match[at] = open.back();
                open.pop_back();
            }
        }
        // Unbalanced opening brackets close at the end.
        for (size_t at : open)
            m_match[at] = m_tokens.size() - 1;
    }

    // Every brace that opens a function's or a lambda's body, with the names
    // of its parameters.
    void find_scopes()
    {
        // Words that may stand between a parameter list and the body; find_scopes steps back over
        // them to reach the ')'.
        static const std::set<std::string> qualifiers{"const", "override", "noexcept", "mutable", "final"};
        static const std::set<std::string> control{"if", "for", "while", "switch", "catch", "return", "sizeof",
                                                   "decltype", "alignof", "defined"};
        for (size_t body = 1; body < m_tokens.size(); ++body) {
            if (!is(body, "{"))
                continue;
            size_t at = body - 1;
            while (at > 0 && m_tokens[at].kind == Token::Ident && qualifiers.count(m_tokens[at].text))
                --at;
            // Braces of namespaces, classes and `else` have no parameter list before them and open
            // no function scope.
            if (!is(at, ")"))
                continue;
            const size_t open = match(at);
            // No opening parenthesis was found for this one. The test also keeps `open - 1` below
            // from wrapping around.
            if (open == 0)
                continue;
            Scope scope{body, open, {}, {}};
            const Token &before = m_tokens[open - 1];
            // A ']' before the parameter list means a lambda. It takes its name from the variable
            // it initialises, as in `auto label = [this](...) {`, so calls of label() can be found
            // later; otherwise the name stays empty.
            if (is(open - 1, "]")) {
                const size_t capture = match(open - 1);
                if (capture >= 2 && is(capture - 1, "=") && m_tokens[capture - 2].kind == Token::Ident)
                    scope.name = m_tokens[capture - 2].text;
            } else if (before.kind == Token::Ident && !control.count(before.text)) {
                scope.name = before.text;
            } else {
                // A control statement such as `if (...) {`, or something else without a name
                // before the parenthesis.
                continue;
            }
            for (const Range &param : arguments(open)) {
                std::string name;
                // The last name before a '=' is the parameter's: `const QString &key = fallback`
                // gives "key", and the default value is not looked at.
                for (size_t i = param.begin; i < param.end && !is(i, "="); ++i) {
                    if (m_tokens[i].kind == Token::Ident)
                        name = m_tokens[i].text;
                }
                scope.params.push_back(name);
            }
            m_scopes.push_back(std::move(scope));
        }
    }

    Tokens m_tokens;
    // For each token, the index of its partner bracket; same length as m_tokens.
    std::vector<size_t> m_match;
    std::vector<Scope> m_scopes;
};

// A function of the file that hands its own parameters to t() (or to
// another such function) as the key and the English text.
struct Forwarder
{
    // With `QString label(const char *key, const char *english) { return t(key, english); }` the
    // key is parameter 0 and the English text a Param with index 1, so label("menu.open", "Open")
    // counts like a call of t().
    int scope = -1;
    int key_param = -1;
    Source english; // Literal, Param (of the same scope), Member, Missing or Other
};

class KeyCollector
{
public:
    KeyCollector(const QString &file, const std::string &source, SourceKeys &out)
        : m_file(file)
        , m_scan(source)
        , m_out(out)
    {
    }

    void run()
    {
        const Tokens &tokens = m_scan.tokens();
        // Starts at 1 because is_t_call looks at the token before the name.
        for (size_t at = 1; at + 1 < tokens.size(); ++at) {
            if (tokens[at].kind == Token::Ident && tokens[at].text == "t" && m_scan.is(at + 1, "(") && is_t_call(at))
                take_call(at, m_scan.arguments(at + 1), 0, Source{}, 1);
        }
        // Forwarders found while taking calls may have callers of their own.
        for (size_t done = 0; done < m_forwarders.size(); ++done) {
            // A copy, because taking its calls may add to m_forwarders and move the elements. The
            // loop goes by index for the same reason, and it ends because add_forwarder turns down
            // a pair of scope and key parameter it already has.
            const Forwarder forwarder = m_forwarders[done];
            take_forwarder_calls(forwarder);
        }
        // Last, so that keys spelled at calls are already in m_consumed and are not taken or
        // reported a second time.
        if (m_table_fed)
            take_table_rows();
    }

private:
    // `t(`, `core::t(` or `kestrune::core::t(` wherever an expression may
    // stand, not a member called t, nor the declaration of t itself.
    bool is_t_call(size_t at) const
    {
        const Tokens &tokens = m_scan.tokens();
        const Token &before = tokens[at - 1];
        if (m_scan.is(at - 1, "::"))
            return tokens[at - 2].text == "core";
        if (m_scan.is(at - 1, ".") || m_scan.is(at - 1, "->"))
            return false;
        // A plain name before t means a declaration, as in `QString t(`; after `return`, or after
        // punctuation such as '=' or ',', it is a call.
        return before.kind != Token::Ident || starts_an_expression(before.text);
    }

    // One call: its argument `key_index` is the key and its argument
    // `english_index` the English text; with no such index (-1) the English
    // text is `english_from`, what a forwarder hands on of its own.
    void take_call(size_t at, const std::vector<Range> &args, int key_index, const Source &english_from,
                   int english_index)
    {
        const int line = m_scan.tokens()[at].line;
        if (key_index >= int(args.size())) {
            unresolved(line, QStringLiteral("(nothing)"), QStringLiteral("the call passes no key"));
            return;
        }
        const Range key_arg = args[size_t(key_index)];
        const Source key = m_scan.source_of(key_arg, at);
        Source english = english_from;
        if (english_index >= 0)
            english = english_index < int(args.size()) ? m_scan.source_of(args[size_t(english_index)], at) : Source{};
        switch (key.kind) {
        case Source::Literal:
            // Marks the key's tokens as used for the pass over the table rows.
            for (size_t i = key_arg.begin; i < key_arg.end; ++i)
                m_consumed.insert(i);
            take_literal(key.text, line, english);
            break;
        case Source::Param:
            // An English text from another function than the key's is none
            // the forwarder's callers could pass.
            if (english.kind == Source::Param && english.scope != key.scope)
                english = Source::of(Source::Other);
            // The key is known only to the callers of this function, so the function is noted and
            // its calls are looked up in run().
            add_forwarder({key.scope, key.param, english});
            break;
        case Source::Member:
            // The call does not say which row it reads, so the flag has the whole file searched
            // for rows instead.
            m_table_fed = true;
            break;
        case Source::Built:
            unresolved(line, m_scan.spelled(key_arg), QStringLiteral("the key is built at run time"));
            break;
        case Source::Missing:
        case Source::Other:
            unresolved(line, m_scan.spelled(key_arg), QStringLiteral("the key is a value the sources do not spell"));
            break;
        }
    }

    void take_literal(const QString &key, int line, const Source &english)
    {
        // A call without an English text leaves `english` unset and `built` false. For
        // t("menu.open", "Open " + name) `english` is unset too, but `built` is true and `pieces`
        // holds "Open ".
        KeyUse use{m_file, line, std::nullopt, false, {}};
        if (english.kind == Source::Literal)
            use.english = english.text;
        else if (english.kind == Source::Built || english.kind == Source::Other || english.kind == Source::Param
                 || english.kind == Source::Member)
            use.built = true;
        use.pieces = english.parts;
        // Reported, yet still recorded below, so the use is not lost.
        if (!is_key_shaped(key.toStdString()))
            unresolved(line, key, QStringLiteral("the key is not a dotted lower-case key"));
        m_out.keys[key].push_back(use);
    }

    void add_forwarder(const Forwarder &forwarder)
    {
        // One entry for each function and key parameter; if the function passes the same key to
        // t() twice, the English source of the first call stays.
        for (const Forwarder &known : m_forwarders) {
            if (known.scope == forwarder.scope && known.key_param == forwarder.key_param)
                return;
        }
        const Scope &scope = m_scan.scopes()[size_t(forwarder.scope)];
        // Without a name there is no way to look for its calls.
        if (scope.name.empty()) {
            unresolved(m_scan.tokens()[scope.body].line, QString::fromStdString(scope.params[size_t(forwarder.key_param)]),
                       QStringLiteral("the key is a parameter of an unnamed lambda"));
            return;
        }
        m_forwarders.push_back(forwarder);
    }

    void take_forwarder_calls(const Forwarder &forwarder)
    {
        const Scope &scope = m_scan.scopes()[size_t(forwarder.scope)];
        const Tokens &tokens = m_scan.tokens();
        bool called = false;
        for (size_t at = 0; at + 1 < tokens.size(); ++at) {
            if (tokens[at].kind != Token::Ident || tokens[at].text != scope.name || !m_scan.is(at + 1, "(")
                || is_definition(at + 1) || m_scan.is(at - 1, ".") || m_scan.is(at - 1, "->"))
                continue;
            // A declaration (`QString label(const char *key, ...);`).
            if (tokens[at - 1].kind == Token::Ident && !starts_an_expression(tokens[at - 1].text))
                continue;
            called = true;
            // If the function passes on its own parameter as the English text, each caller
            // supplies it. With -1, all callers share the source found inside the function, such
            // as the literal in t(key, "Open").
            const int english_index = forwarder.english.kind == Source::Param ? forwarder.english.param : -1;
            take_call(at, m_scan.arguments(at + 1), forwarder.key_param, forwarder.english, english_index);
        }
        if (!called)
            unresolved(tokens[scope.body].line, QString::fromStdString(scope.name),
                       QStringLiteral("hands its parameter to t() but is not called in its own file"));
    }

    // Needed for definitions like `QString Panel::label(...) {`, where the token before the name
    // is "::" and the check for declarations does not see them.
    bool is_definition(size_t open) const
    {
        for (const Scope &scope : m_scan.scopes()) {
            if (scope.params_open == open)
                return true;
        }
        return false;
    }

    // Every `"area.key", "English"` pair of the file; a dotted text without
    // an English text beside it would be a key missed, so it is reported
    // (logging category names excepted).
    void take_table_rows()
    {
        const Tokens &tokens = m_scan.tokens();
        // Starts at 4 because the check for a logging category looks four tokens back; the padding
        // at the end keeps `at + 2` from cutting off real tokens.
        for (size_t at = 4; at + 2 < tokens.size(); ++at) {
            if (tokens[at].kind != Token::Text || !is_key_shaped(tokens[at].text) || m_consumed.count(at))
                continue;
            const QString key = QString::fromStdString(tokens[at].text);
            // Inside QStringLiteral("..."), the pair's comma follows the ')'.
            const bool wrapped = m_scan.is(at - 1, "(") && m_scan.is(at + 1, ")");
            const size_t after = wrapped ? at + 2 : at + 1;
            if (m_scan.is(after, ",")) {
                size_t end = after + 1;
                // The English text runs to the next comma or closing bracket of the row.
                // Parentheses are jumped over, so the ')' of QStringLiteral("Open") does not end
                // it early.
                while (end < tokens.size() && !m_scan.is(end, ",") && !m_scan.is(end, "}") && !m_scan.is(end, ")")) {
                    if (m_scan.is(end, "("))
                        end = m_scan.match(end);
                    ++end;
                }
                const Source english = m_scan.source_of({after + 1, end}, at);
                if (english.kind == Source::Literal) {
                    take_literal(key, tokens[at].line, english);
                    continue;
                }
            }
            // In Q_LOGGING_CATEGORY(name, "area.part") the macro's name stands four tokens before
            // the text.
            const bool category = m_scan.is(at - 1, ",") && tokens[at - 4].text == "Q_LOGGING_CATEGORY";
            if (!category)
                unresolved(tokens[at].line, key,
                           QStringLiteral("a dotted text without an English text beside it, in a file whose keys "
                                          "come from tables"));
        }
    }

    void unresolved(int line, const QString &expression, const QString &why)
    {
        m_out.unresolved.push_back({m_file, line, expression, why});
    }

    QString m_file;
    FileScan m_scan;
    SourceKeys &m_out;
    std::vector<Forwarder> m_forwarders;
    std::set<size_t> m_consumed; // tokens of keys spelled at a call
    // Set once a call takes its key from a member. In files without such a call, dotted texts are
    // left alone, since they need not be keys.
    bool m_table_fed = false;
};

} // namespace

// The keys of one source text; `file` names it in the result.
void collect_source_keys(const QString &file, const QByteArray &source, SourceKeys &out)
{
    // Adds to `out` without clearing it, so several sources can be gathered into one result.
    KeyCollector(file, source.toStdString(), out).run();
}

// The keys of every .cpp and .h file below `root`, in file-name order.
SourceKeys collect_source_keys(const QString &root)
{
    SourceKeys out;
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The directory iterator promises no order; sorting keeps the uses of a key and the unresolved
    // list in the same order from run to run.
    files.sort();
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            out.unresolved.push_back({path, 0, QString(), QStringLiteral("the file cannot be read")});
            continue;
        }
        // Results name the file relative to `root`, so they do not depend on where the source tree
        // lies.
        collect_source_keys(QDir(root).relativeFilePath(path), file.readAll(), out);
    }
    return out;
}

} // namespace kestrune::test
