#pragma once

#include <string>

#include "base/clock.h"
#include "http/httpclient/request.h"

namespace marrowgate::httpclient {

struct AuthParams {
  bool IsAWSAuth() const {
    return !AWSAccessKey.empty() && !AWSSecretKey.empty() && !AWSRegion.empty();
  }

  std::string APIKey;
  std::string Password;
  std::string Username;
  std::string AWSAccessKey;
  std::string AWSSecretKey;
  std::string AWSRegion;
};

/// Applies the first credentials that are complete: an AWS signature (version 4, for the service
/// "aoss", with the payload unsigned), the API key, or basic authentication. A signature covers
/// the headers, so set those first.
void ApplyRequestAuth(Request& request, const AuthParams& params, base::Time now = base::Now());

}  // namespace marrowgate::httpclient
