#pragma once

#include <string>

namespace marrowgate::testkit {

/// Paths of PEM files: a private authority, and the two certificates that it has issued.
struct Certificates {
  std::string CA;
  std::string ServerCert;  ///< for localhost, 127.0.0.1 and ::1
  std::string ServerKey;
  std::string ClientCert;  ///< with the common name "client"
  std::string ClientKey;
  std::string OtherCA;  ///< has issued nothing
};

/// Made on first use, and removed when the process ends.
const Certificates& TestCertificates();

}  // namespace marrowgate::testkit
