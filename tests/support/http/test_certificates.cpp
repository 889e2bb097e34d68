/*
 * Builds its certificates by running openssl through the shell inside a fresh temporary folder,
 * which the destructor deletes. The authority has to come first, because the server certificates
 * are signed with its ca.pem and ca.key. Each step reports success as a bool, and made() is true
 * only if the whole chain succeeded.
 */
#include "tests/support/http/test_certificates.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace http_test {

TestCertificates::TestCertificates() {
    // mkdtemp replaces the X's in place, hence a writable array. If it fails, _folder stays empty
    // and the destructor removes nothing.
    char pattern[] = "/tmp/vek-test-ca-XXXXXX";
    if (!mkdtemp(pattern))
        return;
    _folder = pattern;
    std::filesystem::create_directory(caFolder());
    // The chain stops at the first failure. Its last step copies the CA into its folder and lets
    // openssl add the hashed name by which a CA folder is searched.
    _made = makeAuthority("ca", "/CN=Loopback Test CA") && makeAuthority("other-ca", "/CN=Unrelated Test CA") &&
            makeServer("server", "IP:127.0.0.1,DNS:localhost") && makeServer("wrong", "DNS:wrong.example") &&
            makeServer("expired", "IP:127.0.0.1,DNS:localhost", -1) &&
            makeFutureServer("future", "IP:127.0.0.1,DNS:localhost") &&
            run("cp '" + caFile() + "' '" + caFolder() + "/' && openssl rehash '" + caFolder() + "'");
}

TestCertificates::~TestCertificates() {
    if (!_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }
}

// The change of folder lets commands use bare file names such as ca.pem; a failed cd also gives
// false, since && skips the command.
bool TestCertificates::run(const std::string& command) const {
    return std::system(("cd '" + _folder + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

bool TestCertificates::makeAuthority(const std::string& name, const std::string& subject) const {
    return run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
               " -keyout " + name + ".key -out " + name + ".pem -subj '" + subject + "'"
               " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
}

// The server's key and signing request, and the extensions its certificate gets.
bool TestCertificates::makeRequest(const std::string& name, const std::string& altNames) const {
    {
        // The inner block closes the file, and so writes it out, before openssl reads it.
        std::ofstream extensions(_folder + "/" + name + ".ext");
        extensions << "basicConstraints=CA:FALSE\n"
                   << "keyUsage=critical,digitalSignature\n"
                   << "extendedKeyUsage=serverAuth\n"
                   << "subjectAltName=" << altNames << "\n";
    }
    return run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + name +
               ".key -out " + name + ".csr -subj '/CN=" + name + "'");
}

bool TestCertificates::makeServer(const std::string& name, const std::string& altNames, int days) const {
    return makeRequest(name, altNames) &&
           run("openssl x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -days " +
               std::to_string(days) + " -out " + name + ".pem -extfile " + name + ".ext");
}

bool TestCertificates::makeFutureServer(const std::string& name, const std::string& altNames) const {
    // Only the authority tool takes a start date.
    {
        // openssl ca keeps its records in files that must exist beforehand: an empty index and a
        // serial number to start from. The policy asks only for a common name, which makeRequest
        // supplies.
        std::ofstream config(_folder + "/" + name + ".cnf");
        config << "[ca]\ndefault_ca=test\n[test]\ndatabase=" << name << ".index\nnew_certs_dir=.\nserial="
               << name << ".serial\ndefault_md=sha256\npolicy=any\n[any]\ncommonName=supplied\n";
        std::ofstream(_folder + "/" + name + ".index");
        std::ofstream(_folder + "/" + name + ".serial") << "01\n";
    }
    const auto dateIn = [](int years) {
        // A year counts as 366 days, so the start is never less than a calendar year away. For 1
        // that adds 31,622,400 seconds, for 2 twice as many, which leaves a validity of 366 days.
        const std::time_t at = std::time(nullptr) + std::time_t(years) * 366 * 24 * 3600;
        std::tm fields{};
        gmtime_r(&at, &fields);
        char text[32];
        // Gives UTC text such as 20300102030405Z, the form with a four-digit year that openssl
        // accepts.
        std::strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &fields);
        return std::string(text);
    };
    return makeRequest(name, altNames) &&
           run("openssl ca -batch -notext -config " + name + ".cnf -cert ca.pem -keyfile ca.key -in " + name +
               ".csr -out " + name + ".pem -extfile " + name + ".ext -startdate " + dateIn(1) + " -enddate " +
               dateIn(2));
}

}  // namespace http_test
