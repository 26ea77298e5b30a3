/*
 * Lists the settings of the API and of call home and reads them from the environment. Each row
 * ties a dotted name to a member, a default in text form and the rules for its value. `NewConf`
 * lays the environment, read at that moment, over the defaults.
 */
#include "shell/api/conf.h"

#include "base/ip_address.h"
#include "conf/envconf.h"
#include "http/httpclient/url.h"

namespace marrowgate::api {

conf::Settings Conf::Rows() {
  using conf::kHidden;
  // Rules such as `required_if` refer to another setting by its member's name, not its dotted one.
  // That name is plain text here, so the compiler does not notice when the member is renamed.
  return {
      {"api.port", CONF_MEMBER(Port), "8080", "required", kHidden},
      {"api.ip", CONF_MEMBER(IP), "0.0.0.0", "required,ip_if_set", kHidden},
      {"instance.name", CONF_MEMBER(InstanceName), "default", "not_empty", kHidden},
      {"api.basic.auth.enable", CONF_MEMBER(BasicAuthEnable), "false", "", kHidden},
      {"api.basic.auth.username", CONF_MEMBER(BasicAuthUsername), "",
       "required_if=BasicAuthEnable true", kHidden},
      {"api.basic.auth.password", CONF_MEMBER(BasicAuthPassword), "",
       "required_if=BasicAuthEnable true", kHidden},
      {"api.tls.enable", CONF_MEMBER(TLSEnable), "false", "", kHidden},
      {"api.tls.cert.filepath", CONF_MEMBER(TLSCertFile), "",
       "required_if=TLSEnable true,file_if_set", kHidden},
      {"api.tls.key.filepath", CONF_MEMBER(TLSKeyFile), "",
       "required_if=TLSEnable true,file_if_set", kHidden},
      {"call.home.enable", CONF_MEMBER(CallHomeEnable), "true", "", kHidden},
      {"call.home.url", CONF_MEMBER(CallHomeURL), "https://telemetry.marrowgate.invalid/stats",
       "required", kHidden},
      {"call.home.api.key", CONF_MEMBER(CallHomeAPIKey), "5c2e7a90-1f3b-4d68-9a2c-e47b0d13f58a",
       "required", kHidden},
      {"processor.enrich.ipaddr.metadata.api.enable", CONF_MEMBER(EnrichIPAddrMetadataAPIEnable),
       "false", "", kHidden},
  };
}

// Call home fetches from this address, so it has to agree with what `RunHTTPServer` listens on.
std::string Conf::Url(std::string_view path) const {
  return httpclient::MakeURL(TLSEnable, base::JoinHostPort(IP, static_cast<int64_t>(Port)), path);
}

Result<Conf> NewConf(std::string_view prefix) {
  ASSIGN_OR_RETURN(auto confs,
                   conf::envconf::InterpretWithOptions(
                       conf::Defaults<Conf>(), {std::string(prefix), base::ReadEnvironment()}));
  return confs.at("");
}

}  // namespace marrowgate::api
