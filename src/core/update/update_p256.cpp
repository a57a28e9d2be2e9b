#include "core/update/update_p256.h"

namespace kestrune::core {

namespace {

mpz_class p256_constant(const char *digits)
{
    return mpz_class(digits, 16);
}

// The least non-negative residue, also of a negative difference.
mpz_class residue(const mpz_class &value, const mpz_class &m)
{
    mpz_class r;
    mpz_mod(r.get_mpz_t(), value.get_mpz_t(), m.get_mpz_t());
    return r;
}

} // namespace

const mpz_class &P256_P()
{
    static const mpz_class p = p256_constant("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
    return p;
}

const mpz_class &P256_A()
{
    static const mpz_class a = P256_P() - 3;
    return a;
}

const mpz_class &P256_N()
{
    static const mpz_class n = p256_constant("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
    return n;
}

const P256Point &P256_G()
{
    static const P256Point g{p256_constant("6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"),
                             p256_constant("4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5")};
    return g;
}

mpz_class _p256_inv(const mpz_class &x, const mpz_class &m)
{
    mpz_class result;
    const mpz_class exponent = m - 2;
    const mpz_class base = residue(x, m);
    mpz_powm(result.get_mpz_t(), base.get_mpz_t(), exponent.get_mpz_t(), m.get_mpz_t());
    // 0^(m-2) is 0 already; the inverse of 0 is answered as 0, not refused.
    return result;
}

P256Value _p256_add(const P256Value &p1, const P256Value &p2)
{
    if (!p1)
        return p2;
    if (!p2)
        return p1;
    const mpz_class &p = P256_P();
    const mpz_class &x1 = p1->x;
    const mpz_class &y1 = p1->y;
    const mpz_class &x2 = p2->x;
    const mpz_class &y2 = p2->y;
    if (x1 == x2 && residue(y1 + y2, p) == 0)
        return std::nullopt;
    mpz_class lambda;
    if (x1 == x2 && y1 == y2)
        lambda = residue((3 * x1 * x1 + P256_A()) * _p256_inv(2 * y1, p), p);
    else
        lambda = residue((y2 - y1) * _p256_inv(residue(x2 - x1, p), p), p);
    mpz_class x3 = residue(lambda * lambda - x1 - x2, p);
    mpz_class y3 = residue(lambda * (x1 - x3) - y1, p);
    return P256Point{std::move(x3), std::move(y3)};
}

P256Value _p256_mul(const mpz_class &k, const P256Value &pt)
{
    P256Value result;
    P256Value addend = pt;
    mpz_class rest = k;
    while (rest > 0) {
        if (mpz_odd_p(rest.get_mpz_t()))
            result = _p256_add(result, addend);
        addend = _p256_add(addend, addend);
        rest >>= 1;
    }
    return result;
}

} // namespace kestrune::core
