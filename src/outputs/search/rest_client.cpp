/*
 * Sends the management requests through the base client and puts the profile's wording, where
 * there is one, before a failure. Status codes go back to the caller untouched, except in
 * AliasExists, which turns them into a yes or no.
 */
#include "outputs/search/rest_client.h"

#include "base/files.h"

namespace marrowgate::search {
namespace {

// Names come from settings, so they may hold anything.
std::string Below(std::string_view path, std::string_view name) {
  // A path may end in a slash, as "/" and "/_index_template/" do, so the joined text can hold two
  // in a row: "/" and "i" give "//i". CleanPath has to reduce that to "/i".
  return base::CleanPath(fmt::format("{}/{}", path, httpclient::Escape(name)));
}

}  // namespace

Result<Answer> ResourceSvc::Get(std::string_view name) const {
  return InContext(contexts_.Get, client_.Get(Below(path_, name)));
}

Result<Answer> ResourceSvc::Put(std::string_view name, std::string_view body) const {
  return InContext(contexts_.Put, client_.Put(Below(path_, name), body));
}

Result<Answer> ResourceSvc::Delete(std::string_view name) const {
  return InContext(contexts_.Delete, client_.Delete(Below(path_, name)));
}

Result<bool> AliasSvc::AliasExists(std::string_view alias) const {
  ASSIGN_OR_RETURN(const int status,
                   InContext(profile_.Client.AliasExists, client_.Head(Below("/_alias", alias))));
  // 404 is a plain no. A HEAD answer has no body, so the number is all there is to report.
  if (status != 200 && status != 404) return Fail("unexpected response status code - {}", status);
  return status == 200;
}

Result<Answer> AliasSvc::CreateAlias(std::string_view body) const {
  return InContext(profile_.Client.CreateAlias, client_.Post("/_aliases", body));
}

Result<Answer> AliasSvc::DeleteAlias(std::string_view index, std::string_view alias) const {
  // Nested so that each name is escaped on its own: index "i" and alias "a" lead to "/i/_alias/a".
  return client_.Delete(Below(Below("/", index) + "/_alias", alias));
}

// The two template services are given no wording, so their failures pass on without a context.
RestClient::RestClient(const Profile& profile, Cluster cluster, httpclient::ClientOptions options,
                       std::stop_token stop)
    : base_(profile, std::move(cluster), std::move(options), std::move(stop)),
      Policy(base_, profile.Policy.Path, profile.Policy.Requests),
      ComponentTemplate(base_, "/_component_template"),
      IndexTemplate(base_, "/_index_template/"),
      Index(base_, "/", profile.Client.Index),
      Alias(base_, profile) {}

}  // namespace marrowgate::search
