#pragma once

#include <string_view>

#include "outputs/search/templates/index_template.h"

namespace marrowgate::search {

/// What stands before the cause when a request on a resource fails. Empty for nothing.
struct Contexts {
  std::string_view Get = "";
  std::string_view Put = "";
  std::string_view Delete = "";
};

/// All that tells one engine from the other, apart from its settings.
struct Profile {
  std::string_view Name;
  templates::Lifecycle Lifecycle;
  bool AllowAutoCreate = false;

  /// Its lifecycle policies. In the messages "{0}" is the policy's id and "{1}" the cause.
  struct {
    std::string_view Kind;
    std::string_view Path;
    std::string_view Default;  ///< the body of the one that is installed
    Contexts Requests;
    std::string_view Absent;
    std::string_view CheckFailed;
    std::string_view Refused;
    std::string_view InsertContext;
  } Policy;

  /// The wording of the REST client's failures, as in `Contexts`.
  struct {
    std::string_view Transport = "";
    std::string_view Put = "";
    std::string_view CreateAlias = "";
    std::string_view AliasExists = "";
    Contexts Index;
    bool HintsAtCredentials = false;  ///< the engine refuses a login in plain text
  } Client;

  std::string_view IndexTemplatesFailed;  ///< "{}" is the cause

  /// Of the entry with which a failed start ends the process.
  std::string_view FatalMessage;
  std::string_view FatalCode;
};

}  // namespace marrowgate::search
