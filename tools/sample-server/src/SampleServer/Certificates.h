#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sampleserver {

struct CertificateFiles {
    std::filesystem::path caCertificate;     // ca.pem: what clients trust
    std::filesystem::path serverCertificate; // server.pem: the server's chain
    std::filesystem::path serverKey;         // server-key.pem
};

// Makes sure the state folder holds a private CA and a server certificate for
// `hostNames` (DNS names, "*.x" wildcards, or IPv4 addresses) signed by it.
// The CA is kept across runs; the server certificate is renewed when the names
// change or it nears its end. Keys are owner-only. Safe against a second
// process doing the same at once. Returns false with `error` set on failure.
bool ensureCertificates(const std::filesystem::path& stateDir, const std::vector<std::string>& hostNames,
                        CertificateFiles& files, std::string& error);

} // namespace sampleserver
