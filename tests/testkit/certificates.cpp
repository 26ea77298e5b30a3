/*
 * Makes the test certificates by running openssl, once for the whole process. Two authorities sign
 * themselves, and the first of them issues the server and the client certificate. Every caller of
 * TestCertificates gets the same paths into one temporary directory.
 */
#include "testkit/certificates.h"

#include <vector>

#include "testkit/child_process.h"
#include "testkit/paths.h"

namespace marrowgate::testkit {
namespace {

Certificates Issue(const TempDir& dir) {
  // Without more options the certificate is signed with its own key; -CA and -CAkey in `more` have
  // it issued by that authority instead.
  const auto make = [&](const std::string& name, const std::vector<std::string>& more) {
    std::vector<std::string> command = {"openssl", "req", "-x509", "-noenc", "-newkey", "ec"};
    command.insert(command.end(), {"-pkeyopt", "ec_paramgen_curve:P-256", "-subj", "/CN=" + name});
    command.insert(command.end(), {"-keyout", dir.Path(name + ".key"), "-out", dir.Path(name)});
    command.insert(command.end(), more.begin(), more.end());
    RunCommand(command);
    return dir.Path(name);
  };
  // Has to come first, since openssl reads this certificate and its key to sign the leaves.
  const std::string ca = make("ca", {});
  const std::vector<std::string> leaf = {
      "-CA",     ca,
      "-CAkey",  ca + ".key",
      "-addext", "basicConstraints=CA:FALSE",
      "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1"};
  return {.CA = ca,
          .ServerCert = make("server", leaf),
          .ServerKey = dir.Path("server.key"),
          .ClientCert = make("client", leaf),
          .ClientKey = dir.Path("client.key"),
          .OtherCA = make("other", {})};
}

}  // namespace

const Certificates& TestCertificates() {
  // Declared before the certificates that are written into it. Concurrent first callers wait until
  // one of them has finished the set.
  static const TempDir dir;
  static const Certificates certificates = Issue(dir);
  return certificates;
}

}  // namespace marrowgate::testkit
