/*
 * Rounds, divides, parses and formats numbers, and trims, compares and counts text, by fixed rules
 * and without any state of its own. The two parsers share one path: strip removes outer white
 * space, a sign is split off by hand, and collectDigits reduces digits of any script to plain
 * ASCII, which std::from_chars then reads. White space is decided by is_space alone, so trimming
 * and parsing agree on it. The parsers answer malformed text with nothing.
 */
#include "base/textnum.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kestrune::textnum {

double round_half_even(double value)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even
    // unless someone changed it; std::round would round ties away from zero.
    return std::nearbyint(value);
}

// The rounded value has to fit in long long, so NaN and infinities must be kept out by the caller;
// the cast is undefined for them.
long long round_half_even_to_int(double value)
{
    return static_cast<long long>(round_half_even(value));
}

// Goes through decimal text because the C library rounds the exact binary value: 2.675 is stored
// slightly below that, prints as 2.67 with two digits and is read back as such.
double round_to(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    return std::strtod(buffer, nullptr);
}

long long floor_div(long long dividend, long long divisor)
{
    long long quotient = dividend / divisor;
    // C++ division truncates towards zero, which is one too high when the signs differ and
    // something is left over: -7 / 2 gives -3 with rest -1, so the quotient becomes -4.
    if ((dividend % divisor != 0) && ((dividend < 0) != (divisor < 0)))
        --quotient;
    return quotient;
}

long long floor_mod(long long dividend, long long divisor)
{
    long long rest = dividend % divisor;
    // Shifts a remainder of the wrong sign by one divisor: -7 by 2 leaves -1 and becomes 1, while
    // 7 by -3 leaves 1 and becomes -2.
    if (rest != 0 && ((rest < 0) != (divisor < 0)))
        rest += divisor;
    return rest;
}

// A zero remainder is given the divisor's sign as well, since fmod takes the sign of a zero from
// the dividend: -6 by 3 yields plain 0 rather than -0.
double floor_mod(double dividend, double divisor)
{
    double rest = std::fmod(dividend, divisor);
    if (rest != 0.0 && ((rest < 0) != (divisor < 0)))
        rest += divisor;
    else if (rest == 0.0)
        rest = std::copysign(0.0, divisor);
    return rest;
}

bool is_space(char32_t c)
{
    if (c >= 0x09 && c <= 0x0D)
        return true;
    if (c >= 0x1C && c <= 0x20)
        return true;
    switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {

// White space here lies entirely inside the basic plane, so checking UTF-16
// units one by one is exact.
bool unitIsSpace(QChar unit)
{
    return !unit.isSurrogate() && is_space(unit.unicode());
}

qsizetype firstNonSpace(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && unitIsSpace(text[i]))
        ++i;
    return i;
}

qsizetype endOfNonSpace(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && unitIsSpace(text[end - 1]))
        --end;
    return end;
}

// Collects ASCII digits of `text` into `out`, allowing single underscores
// between digits. Non-ASCII decimal digits are mapped to their value.
bool collectDigits(QStringView text, std::string &out)
{
    bool previousWasDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'_') {
            // An underscore needs a digit before it and something after it, so _1, 1_ and 1__0 are
            // refused.
            if (!previousWasDigit || i + 1 >= text.size())
                return false;
            previousWasDigit = false;
            continue;
        }
        const int digit = ch.digitValue();
        if (digit < 0 || ch.category() != QChar::Number_DecimalDigit)
            return false;
        out.push_back(static_cast<char>('0' + digit));
        previousWasDigit = true;
    }
    return previousWasDigit;
}

} // namespace

QString strip(QStringView text)
{
    const qsizetype begin = firstNonSpace(text);
    const qsizetype end = endOfNonSpace(text);
    // Blank text drives begin to the full size and end to 0, so the test must come before the
    // subtraction.
    return begin >= end ? QString() : text.mid(begin, end - begin).toString();
}

QString lstrip(QStringView text)
{
    return text.mid(firstNonSpace(text)).toString();
}

QString rstrip(QStringView text)
{
    return text.left(endOfNonSpace(text)).toString();
}

bool is_blank(QStringView text)
{
    return firstNonSpace(text) == text.size();
}

QString lower(QStringView text)
{
    return text.toString().toLower();
}

std::optional<long long> parse_int(QStringView text)
{
    const QString body = strip(text);
    QStringView view(body);
    bool negative = false;
    if (!view.isEmpty() && (view[0] == u'+' || view[0] == u'-')) {
        negative = view[0] == u'-';
        view = view.mid(1);
    }
    std::string digits;
    if (view.isEmpty() || !collectDigits(view, digits))
        return std::nullopt;
    long long value = 0;
    // from_chars sees bare ASCII digits here, so the error left to catch is a number too large for
    // long long.
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> parse_float(QStringView text)
{
    const QString body = strip(text);
    QString lowered = body.toLower();
    QStringView view(lowered);
    QString sign;
    if (!view.isEmpty() && (view[0] == u'+' || view[0] == u'-')) {
        sign = view[0];
        view = view.mid(1);
    }
    const double signFactor = sign == QStringLiteral("-") ? -1.0 : 1.0;
    if (view == u"inf" || view == u"infinity")
        return signFactor * std::numeric_limits<double>::infinity();
    if (view == u"nan")
        return std::numeric_limits<double>::quiet_NaN();

    // mantissa: digits [. digits] | . digits ; exponent: e [sign] digits
    std::string plain = sign.toStdString();
    qsizetype i = 0;
    // Advances the shared position i over a run of digits and underscores, then has collectDigits
    // check it. An empty run counts as success, so that .5 and 5. both pass; the two parts are
    // tested together afterwards.
    const auto takeDigits = [&](std::string &into) {
        const qsizetype start = i;
        while (i < view.size() && (view[i].isDigit() || view[i] == u'_'))
            ++i;
        if (i == start)
            return true; // no digits, caller decides
        return collectDigits(view.mid(start, i - start), into);
    };
    std::string intPart;
    std::string fracPart;
    if (!takeDigits(intPart))
        return std::nullopt;
    if (i < view.size() && view[i] == u'.') {
        ++i;
        if (!takeDigits(fracPart))
            return std::nullopt;
    }
    if (intPart.empty() && fracPart.empty())
        return std::nullopt;
    // Rebuilds the number in a form from_chars reads: .5 becomes 0.5, 5. becomes 5 and 1_0.2E3
    // becomes 10.2e3.
    plain += intPart.empty() ? "0" : intPart;
    if (!fracPart.empty())
        plain += "." + fracPart;
    if (i < view.size() && view[i] == u'e') {
        ++i;
        plain += "e";
        if (i < view.size() && (view[i] == u'+' || view[i] == u'-'))
            plain += static_cast<char>(view[i++].unicode());
        std::string expDigits;
        if (!takeDigits(expDigits) || expDigits.empty())
            return std::nullopt;
        plain += expDigits;
    }
    if (i != view.size())
        return std::nullopt;
    double value = 0;
    // from_chars rejects a leading plus, so it is stepped over. plain is never empty here, as the
    // integer part adds at least a 0.
    const auto result = std::from_chars(plain.data() + (plain[0] == '+' ? 1 : 0), plain.data() + plain.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return std::strtod(plain.c_str(), nullptr); // overflow gives inf, underflow 0, as the text asks
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

QString format_fixed(double value, int decimals)
{
    return format_fixed(value, 0, decimals);
}

QString format_fixed(double value, int width, int decimals)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
    return QString::fromLatin1(buffer);
}

// Plain UTF-16 order would put U+1F600, whose first unit is D83D, before U+FF5E; joining the pair
// first puts it after. An unpaired surrogate is compared by its own unit value.
int compare_code_points(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    const auto next = [](QStringView text, qsizetype &pos) -> char32_t {
        const QChar first = text[pos++];
        if (first.isHighSurrogate() && pos < text.size() && text[pos].isLowSurrogate())
            return QChar::surrogateToUcs4(first, text[pos++]);
        return first.unicode();
    };
    while (i < a.size() && j < b.size()) {
        const char32_t ca = next(a, i);
        const char32_t cb = next(b, j);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // At least one text is used up and all was equal so far, so the shorter one sorts first.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

qsizetype code_point_count(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

std::string shortest_double(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";

    // Shortest digits and decimal exponent, then laid out the way a
    // round-trip repr does: plain notation while the exponent lies in
    // [-4, 16), scientific with a two-digit exponent otherwise.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string sci(buffer, result.ptr);
    // The sign is read from the text, not by comparing with 0, so that negative zero comes out as
    // -0.0.
    const bool negative = sci[0] == '-';
    if (negative)
        sci.erase(0, 1);
    const auto ePos = sci.find('e');
    std::string digits = sci.substr(0, ePos);
    const int exponent = std::stoi(sci.substr(ePos + 1));
    // Leaves bare digits: 1.25e+01 becomes digits 125 with exponent 1.
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());

    std::string out;
    if (exponent >= -4 && exponent < 16) {
        const int pointPos = exponent + 1; // digits before the point
        if (pointPos <= 0) {
            // Below one: 0.00012 has digits 12 and exponent -4, so pointPos is -3 and three zeros
            // go in front.
            out = "0." + std::string(static_cast<size_t>(-pointPos), '0') + digits;
        } else if (pointPos >= static_cast<int>(digits.size())) {
            // Integral: 1.7e+09 has digits 17 and pointPos 10, so eight zeros and .0 follow.
            out = digits + std::string(static_cast<size_t>(pointPos) - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, static_cast<size_t>(pointPos)) + "." + digits.substr(static_cast<size_t>(pointPos));
        }
    } else {
        out = digits.substr(0, 1);
        // Appended in place: GCC 12 at -O3 mistakes `"." + substr` for an
        // oversized copy (a false stringop-overflow).
        if (digits.size() > 1)
            out.append(1, '.').append(digits, 1, std::string::npos);
        char expText[16];
        std::snprintf(expText, sizeof expText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += expText;
    }
    if (negative)
        out.insert(out.begin(), '-');
    return out;
}

} // namespace kestrune::textnum
