#pragma once

#include <string>

#include "outputs/kafkaproducer/client_properties.h"

namespace marrowgate::kafkaproducer {

/// The CA file adds to the system's roots. A client certificate is presented only when the CA,
/// certificate and key files are all set.
Result<Properties> TlsProperties(const Conf& conf);

/// The key as unencrypted PEM. Of encrypted keys only PKCS #8 is understood.
Result<std::string> LoadPrivateKey(const std::string& path, const std::string& passphrase);

}  // namespace marrowgate::kafkaproducer
