// A self-signed certificate and key for 127.0.0.1, made with OpenSSL when a test starts.
#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace testsupport {

struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

// For the IP address 127.0.0.1 (subject alternative name and common name), valid one day.
TestCertificate makeLocalCertificate();

} // namespace testsupport
