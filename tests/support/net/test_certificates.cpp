/*
 * Makes throwaway certificate authorities and server certificates by writing small configuration
 * files and running the `openssl` command on them. Building an authority leaves its key and
 * certificate in its temporary folder, and each later issue() signs a fresh key with them. A
 * failed step throws, so a returned identity names files that openssl reported as written.
 */
#include "support/net/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

namespace kestrune::test {
namespace {

void write_text(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw std::runtime_error("could not write " + path.toStdString());
}

void run_openssl(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // A program that cannot start also makes waitForFinished return false, as does one still
    // running after 60 seconds. Standard error is merged into the output, so the exception carries
    // openssl's own message.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("openssl " + arguments.value(0).toStdString() + " failed: "
                                 + process.readAll().toStdString() + process.errorString().toStdString());
}

// Only the name: openssl reads the distinguished name from the file, not
// from a prompt.
QByteArray request_config(const QString &common_name, const QByteArray &extensions = {})
{
    // `extensions` lands inside the [req] section, ahead of [dn], so it must hold whole lines
    // ending in a newline.
    return "[req]\ndistinguished_name = dn\nprompt = no\n" + extensions + "[dn]\nCN = " + common_name.toUtf8() + "\n";
}

} // namespace

TestAuthority::TestAuthority(const QString &name)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder for the test authority");
    write_text(path(QStringLiteral("ca.cnf")),
               request_config(name, "x509_extensions = authority\n")
                   + "[authority]\nbasicConstraints = critical, CA:TRUE\n"
                     "keyUsage = critical, keyCertSign, cRLSign\nsubjectKeyIdentifier = hash\n");
    // -nodes leaves the key unencrypted, so neither this command nor a later signing asks for a
    // passphrase.
    run_openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-config"), path(QStringLiteral("ca.cnf")),
                 QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                 QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                 QStringLiteral("2"), QStringLiteral("-keyout"), path(QStringLiteral("ca.key")), QStringLiteral("-out"),
                 ca_file()});
}

QString TestAuthority::ca_file() const
{
    return path(QStringLiteral("ca.pem"));
}

QString TestAuthority::path(const QString &name) const
{
    return QDir(m_dir.path()).filePath(name);
}

TlsIdentity TestAuthority::issue(const QString &host)
{
    // The counter keeps file names and serials distinct within one authority: the first
    // certificate uses leaf1.* and serial 1001, the second leaf2.* and 1002.
    const QString stem = QStringLiteral("leaf%1").arg(++m_issued);
    const QString config = path(stem + QStringLiteral(".cnf"));
    const QString extensions = path(stem + QStringLiteral(".ext"));
    const QString csr = path(stem + QStringLiteral(".csr"));
    const TlsIdentity identity{path(stem + QStringLiteral(".pem")), path(stem + QStringLiteral(".key"))};
    write_text(config, request_config(host));
    // These go in a file of their own because the signing step takes the extensions from -extfile,
    // not from the request. The keyid entry relies on the subject key identifier the authority's
    // certificate was given.
    write_text(extensions, "[leaf]\nbasicConstraints = critical, CA:FALSE\nkeyUsage = critical, digitalSignature\n"
                           "extendedKeyUsage = serverAuth\nauthorityKeyIdentifier = keyid\nsubjectAltName = DNS:"
                               + host.toUtf8() + "\n");
    run_openssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-config"), config, QStringLiteral("-newkey"),
                 QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
                 QStringLiteral("-nodes"), QStringLiteral("-keyout"), identity.key_file, QStringLiteral("-out"), csr});
    run_openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"), ca_file(),
                 QStringLiteral("-CAkey"), path(QStringLiteral("ca.key")), QStringLiteral("-set_serial"),
                 QString::number(1000 + m_issued), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                 extensions, QStringLiteral("-extensions"), QStringLiteral("leaf"), QStringLiteral("-out"),
                 identity.certificate_file});
    return identity;
}

TestCertificates &TestCertificates::shared()
{
    // Built on the first call, even if several threads arrive together, and kept until the program
    // exits, when the temporary folders are removed. If openssl fails, the exception reaches the
    // caller and the next call tries again.
    static TestCertificates certificates;
    return certificates;
}

} // namespace kestrune::test
