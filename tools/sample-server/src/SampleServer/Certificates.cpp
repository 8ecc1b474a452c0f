/*
 * Keeps a private CA and a server certificate signed by it as PEM files in a state directory, so
 * that later starts can load the same identity. ensureCertificates takes a file lock, reads what
 * is on disk, and replaces the CA pair or the server pair when it is missing, mismatched or close
 * to expiry. A new CA forces a new server certificate, and so does a changed host name list. New
 * certificates are built and signed in memory, extended, signed again, and then written through
 * temporary files.
 */
#include "SampleServer/Certificates.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace sampleserver {

namespace fs = std::filesystem;

namespace {

constexpr int kCADays = 3650;
constexpr int kServerDays = 730;
// Applies to both certificates: with 730 days of validity, a server certificate is replaced by the
// first call made in its last 30 days, from about day 700.
constexpr int kRenewBeforeDays = 30;

struct PKeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct X509Free { void operator()(X509* p) const { X509_free(p); } };
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

// Scope-bound exclusive lock that makes processes sharing a state directory take turns; flock
// blocks until the current holder lets go.
class FileLock {
public:
    explicit FileLock(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FileLock() {
        // Closing the descriptor also drops the flock, so no explicit unlock is needed.
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

// Gives null both for a file that can't be opened and for one that doesn't parse; the caller
// treats either as a reason to generate a new key.
PKey readKey(const fs::path& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return nullptr;
    PKey key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return key;
}

Cert readCert(const fs::path& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return nullptr;
    Cert cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return cert;
}

// Written beside the target and renamed into place, so a reader never sees half a file.
bool writePem(const fs::path& path, bool isPrivate, const std::function<int(FILE*)>& write) {
    fs::path tmp = path;
    // The process id keeps two processes from writing to the same temporary file.
    tmp += ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, isPrivate ? 0600 : 0644);
    if (fd < 0) return false;
    FILE* f = ::fdopen(fd, "w");
    if (!f) {
        ::close(fd);
        return false;
    }
    bool ok = write(f) == 1;
    // The call stands left of && so that it runs even after an earlier failure. Flushing must
    // precede fsync, which sees only what stdio has already handed to the kernel.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(fd) == 0 && ok;
    // Closes fd too, since fdopen gave the stream ownership of it.
    std::fclose(f);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

PKey newKey() { return PKey(EVP_EC_gen("P-256")); }

bool expiresWithin(X509* cert, int days) {
    time_t limit = time(nullptr) + static_cast<time_t>(days) * 86400;
    // X509_cmp_time returns 0 when it can't read the time, so <= 0 counts an unreadable expiry
    // date as expiring. With days = 30 the limit lies 2,592,000 seconds ahead.
    return X509_cmp_time(X509_get0_notAfter(cert), &limit) <= 0;
}

bool addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context lets values such as "hash" and "keyid:always" be computed from the subject's and
    // issuer's keys.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores its own copy, so this one is freed whether or not the call succeeded.
    X509_EXTENSION_free(ext);
    return ok;
}

// A null issuer and issuerKey make the certificate self-signed. The result already carries a
// signature, but a caller that adds extensions must sign again, because the signature covers them.
Cert makeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey, int days) {
    Cert cert(X509_new());
    if (!cert) return nullptr;
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial positive within 16 bytes when DER-encoded: a first
    // byte of 0xFF becomes 0x7F.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour in the past tolerates clients whose clocks run slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(days) * 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("KVT sample server"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert.get();
    // The subject identifier goes first because a self-signed certificate is its own issuer, and
    // the authority identifier is taken from the issuer's.
    if (!addExtension(cert.get(), signer, NID_subject_key_identifier, "hash")) return nullptr;
    if (!addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always")) return nullptr;
    if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0) return nullptr;
    return cert;
}

// Order counts in this text: the same names in another order compare as different and lead to a
// new server certificate.
std::string joinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += n + "\n";
    return out;
}

std::string subjectAltNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        bool ip = !n.empty() && n.find_first_not_of("0123456789.") == std::string::npos;
        if (!out.empty()) out += ",";
        out += (ip ? "IP:" : "DNS:") + n;
    }
    return out;
}

} // namespace

bool ensureCertificates(const fs::path& stateDir, const std::vector<std::string>& hostNames, CertificateFiles& files,
                        std::string& error) {
    std::error_code ec;
    fs::create_directories(stateDir, ec);
    if (!fs::is_directory(stateDir)) {
        error = "cannot create " + stateDir.string();
        return false;
    }
    ::chmod(stateDir.c_str(), 0700);
    FileLock lock(stateDir / ".lock");

    files.caCertificate = stateDir / "ca.pem";
    files.serverCertificate = stateDir / "server.pem";
    files.serverKey = stateDir / "server-key.pem";
    fs::path caKeyPath = stateDir / "ca-key.pem";
    fs::path namesPath = stateDir / "server-names.txt";

    PKey caKey = readKey(caKeyPath);
    Cert ca = readCert(files.caCertificate);
    bool newCA = false;
    // The key and certificate are replaced as a pair, so one lost or unreadable file discards the
    // other as well.
    if (!caKey || !ca || X509_check_private_key(ca.get(), caKey.get()) != 1 || expiresWithin(ca.get(), kRenewBeforeDays)) {
        caKey = newKey();
        if (!caKey) {
            error = "cannot generate the CA key";
            return false;
        }
        ca = makeCertificate(caKey.get(), "KVT sample server private CA", nullptr, nullptr, kCADays);
        // pathlen:0 lets this CA sign end certificates but no further CA. The final X509_sign
        // replaces the signature made before these extensions were added.
        if (!ca || !addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
            !addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
            X509_sign(ca.get(), caKey.get(), EVP_sha256()) <= 0) {
            error = "cannot make the CA certificate";
            return false;
        }
        // If the process stops between the two writes, the new key no longer matches the old
        // certificate, and the next call's key check regenerates both.
        if (!writePem(caKeyPath, true, [&](FILE* f) {
                return PEM_write_PrivateKey(f, caKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
            }) ||
            !writePem(files.caCertificate, false, [&](FILE* f) { return PEM_write_X509(f, ca.get()); })) {
            error = "cannot write the CA into " + stateDir.string();
            return false;
        }
        newCA = true;
    }

    std::string wantedNames = joinNames(hostNames);
    std::string haveNames;
    {
        // A missing file leaves haveNames empty, which differs from any non-empty host list and so
        // prevents reuse.
        std::ifstream in(namesPath);
        std::stringstream ss;
        ss << in.rdbuf();
        haveNames = ss.str();
    }
    PKey serverKey = readKey(files.serverKey);
    Cert server = readCert(files.serverCertificate);
    // X509_verify checks the signature against the current CA key, which rejects a server
    // certificate left over from an earlier CA even when its own key still matches.
    bool reuse = !newCA && serverKey && server && haveNames == wantedNames &&
                 X509_check_private_key(server.get(), serverKey.get()) == 1 &&
                 X509_verify(server.get(), caKey.get()) == 1 && !expiresWithin(server.get(), kRenewBeforeDays);
    if (reuse) return true;

    serverKey = newKey();
    if (!serverKey) {
        error = "cannot generate the server key";
        return false;
    }
    std::string commonName = hostNames.empty() ? "localhost" : hostNames.front();
    server = makeCertificate(serverKey.get(), commonName, ca.get(), caKey.get(), kServerDays);
    if (!server || !addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature") ||
        !addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(server.get(), ca.get(), NID_subject_alt_name, subjectAltNames(hostNames)) ||
        X509_sign(server.get(), caKey.get(), EVP_sha256()) <= 0) {
        error = "cannot make the server certificate";
        return false;
    }
    if (!writePem(files.serverKey, true, [&](FILE* f) {
            return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        }) ||
        !writePem(files.serverCertificate, false, [&](FILE* f) { return PEM_write_X509(f, server.get()); })) {
        error = "cannot write the server certificate into " + stateDir.string();
        return false;
    }
    // Written last, so the recorded names change only after the matching key and certificate are
    // in place; stopping earlier with a changed list leaves the old names, and the next call
    // issues again.
    std::ofstream(namesPath, std::ios::trunc) << wantedNames;
    return true;
}

} // namespace sampleserver
