/*
 * Supplies what sets OpenSearch apart within the shared search output: its keys and defaults in
 * Rows, and in Profile the ISM policy path, the default policy and the wording of errors. Rows
 * combines the shared runs with the credentials for basic authentication and AWS.
 */
#include "outputs/search/opensearch/opensearch.h"

#include "base/embedded_file.h"

namespace marrowgate::opensearch {

// Must not be empty, since Profile reads the first file without a check.
std::span<const base::EmbeddedFile> PolicyFiles();

// The cloud ID, API key, TSDS and synthetic source members get no row, so those features stay off.
// Here the user name is masked as well, and the record types are validated by a rule.
conf::Settings Conf::Rows() {
  using conf::kMasked;
  using conf::kShown;
  return Concatenate({
      LeadingRows("index.template.overwrite"),
      {
          {"username", CONF_MEMBER(Username), "admin", "", kMasked},
          {"password", CONF_MEMBER(Password), "quorv", "", kMasked},
          {"aws.access.key", CONF_MEMBER(AWSAccessKey), "", "", kShown},
          {"aws.secret.key", CONF_MEMBER(AWSSecretKey), "", "", kMasked},
          {"aws.region", CONF_MEMBER(AWSRegion), "", "", kShown},
      },
      TlsRows(),
      RetryRows("retry.max"),
      TemplateRows("index.template.ism.policy"),
      ClientCertificateRows(),
      FilterRows("valid_record_types"),
      {StorageOptimizationRow()},
  });
}

// A function-local static, so it is initialized once even if threads race for it, and the
// reference stays valid. Some policy messages use {1} without {0}: the arguments are numbered, so
// a text may leave out the policy's name but must not renumber the cause. Fields not listed keep
// their defaults, AllowAutoCreate among them.
const search::Profile& Profile() {
  static const search::Profile profile{
      .Name = "opensearch",
      .Lifecycle = templates::Lifecycle::Ism,
      .Policy = {.Kind = "ism",
                 .Path = "/_plugins/_ism/policies/",
                 .Default = PolicyFiles().front().Content,
                 .Requests = {.Get = "error while getting ism policy"},
                 .Absent = "ism policy '{0}' does not exist",
                 .CheckFailed = "error while checking if ism policy exists: {1}",
                 .Refused = "error creating ism policy: {1}",
                 .InsertContext = "error while inserting default ism policy"},
      .Client = {.Transport = "error creating base client",
                 .Put = "error while performing http request",
                 .CreateAlias = "error creating alias",
                 .AliasExists = "error checking if alias exists",
                 .Index = {"error getting index", "error creating index", "error deleting index"},
                 .HintsAtCredentials = true},
      .IndexTemplatesFailed = "error while handling index templates: {}",
      .FatalMessage = "failed to bootstrap opensearch",
      .FatalCode = "opensearch/bootstrap-failure",
  };
  return profile;
}

}  // namespace marrowgate::opensearch
