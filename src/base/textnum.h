#pragma once

// The number and text rules the stored formats rely on: rounding half to
// even, floor division, integer and float parsing with the accepted forms,
// the white-space set of strip, fixed-point formatting, code-point ordering
// and the shortest round-trip text of a double. Each differs in some corner
// from what C++ or Qt does by default, so every caller goes through here.

#include <QString>
#include <QStringView>

#include <optional>
#include <string>

namespace kestrune::textnum {

// Rounds to the nearest integer, ties to the even neighbour (2.5 -> 2).
double round_half_even(double value);
long long round_half_even_to_int(double value);

// Rounds to `digits` decimals, correctly rounded from the exact binary value
// (1.005 -> 1.0 because 1.005 is stored just below it).
double round_to(double value, int digits);

// Floor division and modulo: the quotient rounds towards minus infinity and
// the remainder takes the sign of the divisor. `divisor` must not be zero.
long long floor_div(long long dividend, long long divisor);
long long floor_mod(long long dividend, long long divisor);
double floor_mod(double dividend, double divisor);

// Integer text: optional white space, an optional sign, decimal digits
// (any script's decimal digits) with single underscores between them,
// optional white space. Anything else gives nothing.
std::optional<long long> parse_int(QStringView text);

// Float text: white space, sign, digits with an optional fraction and
// exponent, or "inf"/"infinity"/"nan" in any case. Anything else gives nothing.
std::optional<double> parse_float(QStringView text);

// The white-space set of strip(): ASCII tab to carriage return, the
// separators U+001C..U+001F, space, U+0085, U+00A0 and the Unicode space,
// line and paragraph separators. Wider than QString::trimmed().
bool is_space(char32_t codePoint);
QString strip(QStringView text);
QString lstrip(QStringView text);
QString rstrip(QStringView text);
bool is_blank(QStringView text); // empty after strip()

// Lower-casing with the full Unicode mapping.
QString lower(QStringView text);

// "%.<decimals>f" and "%<width>.<decimals>f" with the C library's exact
// rounding (half to even on the binary value).
QString format_fixed(double value, int decimals);
QString format_fixed(double value, int width, int decimals);

// Orders two texts by Unicode code point (UTF-16 order differs for
// characters outside the basic plane). Negative, zero or positive.
int compare_code_points(QStringView a, QStringView b);
inline bool code_point_less(QStringView a, QStringView b) { return compare_code_points(a, b) < 0; }

// The number of Unicode code points (a surrogate pair counts once).
qsizetype code_point_count(QStringView text);

// The shortest text that reads back as the same double, written with a
// decimal point when it is integral ("1700000000.0", "0.5", "1e+16",
// "1e-05", "inf", "nan").
std::string shortest_double(double value);

} // namespace kestrune::textnum
