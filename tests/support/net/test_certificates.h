#pragma once

// Certificate authorities and server certificates made at test time by the
// `openssl` command in a temporary folder, for tests that speak HTTPS to a
// loopback server. Nothing here is installed or trusted beyond the test
// that hands an authority's file to the client itself.

#include <QString>
#include <QTemporaryDir>

namespace kestrune::test {

// A server's certificate and its private key, PEM files.
struct TlsIdentity
{
    QString certificate_file;
    QString key_file;
};

class TestAuthority
{
public:
    // A new self-signed authority (P-256) whose certificate names `name`.
    // Throws std::runtime_error when openssl is missing or fails.
    explicit TestAuthority(const QString &name);
    TestAuthority(const TestAuthority &) = delete;
    TestAuthority &operator=(const TestAuthority &) = delete;

    // The authority's certificate, the file a client is told to trust.
    QString ca_file() const;

    // A server certificate for the DNS name `host`, signed by this
    // authority, valid for two days from now.
    TlsIdentity issue(const QString &host);

private:
    QString path(const QString &name) const;

    QTemporaryDir m_dir;
    int m_issued = 0;
};

// The certificates the HTTPS tests share, made once per test program: the
// authority the tests trust, one they do not, and what each signed.
struct TestCertificates
{
    TestAuthority trusted{QStringLiteral("Kestrune Test Authority")};
    TestAuthority stranger{QStringLiteral("Unknown Test Authority")};
    // "localhost" by the trusted authority.
    TlsIdentity localhost = trusted.issue(QStringLiteral("localhost"));
    // Another host's certificate by the trusted authority.
    TlsIdentity other_host = trusted.issue(QStringLiteral("updates.other.test"));
    // "localhost" again, by the authority nobody trusts.
    TlsIdentity localhost_by_stranger = stranger.issue(QStringLiteral("localhost"));

    static TestCertificates &shared();
};

} // namespace kestrune::test
