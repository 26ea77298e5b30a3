/*
 * Turns a credential into a user whose protocols are known and whose needed secrets are present.
 * Checks run from names to secrets, and the first failure is returned.
 */
#include "snmp/usm_user.h"

#include "base/text.h"

namespace marrowgate::snmp {

Result<UsmUser> UsmUser::From(V3Credential credential) {
  const std::string& authName = credential.AuthenticationProtocol;
  const std::string& privName = credential.PrivacyProtocol;
  const auto auth = authName.empty() ? AuthProtocol::NoAuth : AuthProtocolMapping(authName);
  const auto priv = privName.empty() ? PrivProtocol::NoPriv : PrivacyProtocolMapping(privName);
  if (!auth) return Fail("unknown authentication protocol {}", base::Quote(authName));
  if (!priv) return Fail("unknown privacy protocol {}", base::Quote(privName));
  if (credential.Username.empty()) return Fail("a user name is required");

  // Either secret will do, as UsmKeys::Localize can start from both.
  if (auth != AuthProtocol::NoAuth && credential.AuthenticationPassphrase.empty() &&
      credential.SecretKey.empty()) {
    return Fail("authentication requires a pass phrase or a secret key");
  }
  if (priv != PrivProtocol::NoPriv) {
    // Level() reports AuthPriv for any privacy protocol, and privacy keys are localised with the
    // authentication hash, so privacy cannot stand alone.
    if (auth == AuthProtocol::NoAuth) return Fail("privacy requires an authentication protocol");
    if (credential.PrivacyPassphrase.empty() && credential.PrivacyKey.empty()) {
      return Fail("privacy requires a pass phrase or a privacy key");
    }
  }
  // Moved last, because authName and privName refer into it.
  return UsmUser{std::move(credential), *auth, *priv};
}

}  // namespace marrowgate::snmp
