#pragma once
// A throw-away certificate authority made with the openssl command line at
// test time, with server certificates for 127.0.0.1, for a wrong host, and
// for 127.0.0.1 outside their dates: expired, and valid only from a year on.
#include <string>

namespace http_test {

class TestCertificates {
public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    bool made() const { return _made; }
    const std::string& folder() const { return _folder; }

    std::string caFile() const { return _folder + "/ca.pem"; }
    // A folder with the CA under its hashed name, as a CA folder setting wants.
    std::string caFolder() const { return _folder + "/ca-folder"; }
    // Another CA that signed nothing the servers use.
    std::string otherCaFile() const { return _folder + "/other-ca.pem"; }
    // For 127.0.0.1 and localhost, signed by the CA.
    std::string serverCertificate() const { return _folder + "/server.pem"; }
    std::string serverKey() const { return _folder + "/server.key"; }
    // Signed by the CA, but for wrong.example only.
    std::string wrongHostCertificate() const { return _folder + "/wrong.pem"; }
    std::string wrongHostKey() const { return _folder + "/wrong.key"; }
    // For 127.0.0.1, signed by the CA, but expired the day before it was made.
    std::string expiredCertificate() const { return _folder + "/expired.pem"; }
    std::string expiredKey() const { return _folder + "/expired.key"; }
    // For 127.0.0.1, signed by the CA, valid only from a year on.
    std::string futureCertificate() const { return _folder + "/future.pem"; }
    std::string futureKey() const { return _folder + "/future.key"; }

private:
    bool run(const std::string& command) const;
    bool makeAuthority(const std::string& name, const std::string& subject) const;
    // Valid for `days` from now; a negative count ends its validity before its start.
    bool makeRequest(const std::string& name, const std::string& altNames) const;
    bool makeServer(const std::string& name, const std::string& altNames, int days = 2) const;
    bool makeFutureServer(const std::string& name, const std::string& altNames) const;

    std::string _folder;
    bool _made = false;
};

}  // namespace http_test
