/*
 * Supplies what sets Elasticsearch apart within the shared search output. Rows puts the engine's
 * own settings between the shared runs, and Profile gives the policy path, the default ILM policy
 * and the wording of errors. The shared code reads both, so a difference between the engines is
 * data here and not a branch there.
 */
#include "outputs/search/elasticsearch/elasticsearch.h"

#include "base/embedded_file.h"

namespace marrowgate::elasticsearch {

// Must hold at least one file, because Profile takes the first as the default policy, and front()
// on an empty span is undefined.
std::span<const base::EmbeddedFile> PolicyFiles();

// The AWS members get no row, so they stay empty and request signing stays off. The password and
// the API key are masked, whereas the user name is shown.
conf::Settings Conf::Rows() {
  using conf::kMasked;
  using conf::kShown;
  return Concatenate({
      LeadingRows("index_template_overwrite"),
      {
          {"username", CONF_MEMBER(Username), "elastic", "", kShown},
          {"password", CONF_MEMBER(Password), "plovitar", "", kMasked},
          {"cloud.id", CONF_MEMBER(CloudID), "", "", kShown},
          {"api.key", CONF_MEMBER(APIKey), "", "", kMasked},
      },
      ClientCertificateRows(),
      TlsRows(),
      RetryRows("max.retries"),
      TemplateRows("index.template.ilm.lifecycle"),
      {{"index.template.synthetic.source.enable", CONF_MEMBER(IndexTemplateSyntheticSourceEnable),
        "false", "", kShown}},
      FilterRows(""),
      {{"tsds.enable", CONF_MEMBER(TSDSEnable), "false", "", kShown}, StorageOptimizationRow()},
  });
}

// Built on the first call and kept for the rest of the program, so the reference may be held. In
// the policy messages {0} is the policy's name and {1} the cause; both numbers must keep their
// meaning when a text changes.
const search::Profile& Profile() {
  static const search::Profile profile{
      .Name = "elasticsearch",
      .Lifecycle = templates::Lifecycle::Ilm,
      .AllowAutoCreate = true,
      .Policy = {.Kind = "ilm",
                 .Path = "/_ilm/policy/",
                 .Default = PolicyFiles().front().Content,
                 .Requests = {.Put = "error while creating ilm policy"},
                 .Absent = "ilm policy '{0}' does not exist. creating default ilm policy",
                 .CheckFailed = "error while checking ilm policy '{0}' exists: {1}",
                 .Refused = "error while sending put request for ilm policy '{0}': {1}",
                 .InsertContext = "error while inserting ilm policy"},
      .Client = {.Transport = "error while creating elasticsearch client",
                 .Index = {"error while getting index", "error while creating index",
                           "error while deleting index"}},
      .IndexTemplatesFailed = "error while handling index templates: '{}",
      .FatalMessage = "failed to bootstrap elasticsearch client",
      .FatalCode = "elasticsearch/cannot-bootstrap-client",
  };
  return profile;
}

}  // namespace marrowgate::elasticsearch
