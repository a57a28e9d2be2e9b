#pragma once

// Affine point arithmetic on the NIST curve P-256, just enough to verify an
// ECDSA signature: an inverse by Fermat's little theorem, point addition
// and double-and-add multiplication. The big integers are GMP's. The point
// at infinity is an empty optional, never special coordinates.
//
// None of this runs on secret values (the verifier knows only public
// data), so nothing here needs to take constant time.

#include <gmpxx.h>

#include <optional>

namespace kestrune::core {

struct P256Point
{
    mpz_class x;
    mpz_class y;

    bool operator==(const P256Point &other) const { return x == other.x && y == other.y; }
};

using P256Value = std::optional<P256Point>;

// The domain parameters of P-256 (FIPS 186-4, D.1.2.3): the field prime p,
// the coefficient a (-3 mod p), the order n of the base point and the base
// point G.
const mpz_class &P256_P();
const mpz_class &P256_A();
const mpz_class &P256_N();
const P256Point &P256_G();

// x^(m-2) mod m: the inverse of x modulo the prime m, 0 for x = 0.
mpz_class _p256_inv(const mpz_class &x, const mpz_class &m);
P256Value _p256_add(const P256Value &p1, const P256Value &p2);
// k * pt; a k of 0 or below gives the point at infinity.
P256Value _p256_mul(const mpz_class &k, const P256Value &pt);

} // namespace kestrune::core
