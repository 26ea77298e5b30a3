#pragma once

#include "base/error.h"
#include "snmp/message.h"
#include "snmp/v3_credential.h"

namespace marrowgate::snmp {

/// A credential that has been found usable.
struct UsmUser {
  /// An empty protocol name means none; an unknown one is an error. No error quotes a secret.
  static Result<UsmUser> From(V3Credential credential);

  SecurityLevel Level() const {
    return Priv != PrivProtocol::NoPriv   ? SecurityLevel::AuthPriv
           : Auth != AuthProtocol::NoAuth ? SecurityLevel::AuthNoPriv
                                          : SecurityLevel::NoAuthNoPriv;
  }

  V3Credential Credential;
  AuthProtocol Auth = AuthProtocol::NoAuth;
  PrivProtocol Priv = PrivProtocol::NoPriv;
};

}  // namespace marrowgate::snmp
