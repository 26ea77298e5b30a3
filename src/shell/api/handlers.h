#pragma once

#include "shell/api/routes.h"

// Each is called only with its route's method, and after authentication.
namespace marrowgate::api {

struct Call {
  const httpserver::Request& Request;
  const api::Services& Services;
  bool Authenticated;  ///< false where the API asks for no credentials
};

httpserver::Response ApplyDefinitions(const Call& call);
httpserver::Response RediscoverDevice(const Call& call);
httpserver::Response SupportBundle(const Call& call);

}  // namespace marrowgate::api
