#include "outputs/kafkaproducer/client_properties.h"

#include <gmock/gmock.h>

#include "base/files.h"
#include "testkit/certificates.h"
#include "testkit/paths.h"
#include "testkit/results.h"

namespace marrowgate::kafkaproducer {
namespace {

using testing::IsSupersetOf;
using testkit::ErrorOf;
using testkit::Must;

TEST(ClientProperties, TranslatesTheSpecialValues) {
  Conf conf = conf::Defaults<Conf>();
  conf.Brokers = "a:1, b:2";
  conf.ProducerMaxMessageBytes = 0;
  conf.ProducerFlushMaxMessages = 10;
  conf.SaslEnable = true;
  conf.SaslPassword = "p";
  conf.TLSCaFile = "/unread/without/tls";
  const Properties expected = {
      {"bootstrap.servers", "a:1,b:2"}, {"message.max.bytes", "1000000000"},
      {"batch.num.messages", "10"},     {"compression.codec", "lz4"},
      {"compression.level", "-1"},      {"security.protocol", "sasl_plaintext"},
      {"sasl.mechanisms", "PLAIN"},     {"sasl.password", "p"}};
  EXPECT_THAT(Must(ClientProperties(conf)), IsSupersetOf(expected));
  conf.ProducerCompression = 5;
  EXPECT_EQ(ErrorOf(ClientProperties(conf)), "unknown compression codec 5");
}

TEST(ClientProperties, SaysWhatIsWrongWithTheTlsFiles) {
  const testkit::Certificates& files = testkit::TestCertificates();
  const testkit::TempDir dir;
  Conf conf = conf::Defaults<Conf>();
  conf.TLSEnable = true;
  conf.TLSCertFile = files.ClientCert;
  conf.TLSKeyFile = files.ClientKey;
  EXPECT_FALSE(Must(ClientProperties(conf)).contains("ssl.key.pem")) << "it takes a CA file too";
  conf.TLSCaFile = files.ClientKey;
  EXPECT_EQ(ErrorOf(ClientProperties(conf)),
            "unable to append CA cert to pool: " + files.ClientKey);

  conf.TLSCaFile = files.CA;
  const auto block = [](const char* type, const char* content) {
    return fmt::format("-----BEGIN {0}-----\n{1}\n-----END {0}-----\n", type, content);
  };
  const std::pair<std::string, std::string> cases[] = {
      {Must(base::ReadFile(files.ClientKey)), "no error"},
      {Must(base::ReadFile(files.ServerKey)), "PKCS8: tls: private key does not match public key"},
      {"-----BEGIN PRIVATE KEY-----", "): failed to parse PEM block"},
      {block("ENCRYPTED PRIVATE KEY", "AAAA"), "): could not decrypt private key with provided"},
      {block("RSA PRIVATE KEY", "DEK-Info: x\n\nAAAA"), "): unsupported: PKCS1 encrypted keys"},
      {block("CERTIFICATE", "AAAA") + block("PRIVATE KEY", "AAAA"), "): unknown private key file"},
  };
  for (const auto& [key, error] : cases) {
    conf.TLSKeyFile = dir.Write("key", key);
    EXPECT_THAT(ErrorOf(ClientProperties(conf)), testing::HasSubstr(error));
  }
}

}  // namespace
}  // namespace marrowgate::kafkaproducer
