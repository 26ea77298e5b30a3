/*
 * Groups the management requests by kind of resource. A RestClient owns one base client, and its
 * services only refer to it, so they share its connection settings and must not outlive it.
 */
#pragma once

#include <string>
#include <string_view>

#include "outputs/search/base_client.h"

// The management API. Callers judge the status codes.
namespace marrowgate::search {

/// The resources of one kind, which lie under one path by name.
class ResourceSvc {
 public:
  ResourceSvc(const BaseClient& client, std::string_view path, Contexts contexts = {})
      : client_(client), path_(path), contexts_(contexts) {}

  Result<Answer> Get(std::string_view name) const;
  Result<Answer> GetAll() const { return client_.Get(path_); }
  Result<Answer> Put(std::string_view name, std::string_view body) const;
  Result<Answer> Delete(std::string_view name) const;

 private:
  const BaseClient& client_;
  // A view, so the text must outlive the service. String literals and the strings of a long-lived
  // profile do.
  const std::string_view path_;
  const Contexts contexts_;
};

// Aliases need a service of their own: they are created by a body sent to one common endpoint, and
// deleted below the index they point to.
class AliasSvc {
 public:
  AliasSvc(const BaseClient& client, const Profile& profile) : client_(client), profile_(profile) {}

  Result<bool> AliasExists(std::string_view alias) const;
  Result<Answer> GetAllAliases() const { return client_.Get("/_aliases"); }
  Result<Answer> CreateAlias(std::string_view body) const;
  Result<Answer> DeleteAlias(std::string_view index, std::string_view alias) const;

 private:
  const BaseClient& client_;
  const Profile& profile_;
};

class RestClient {
  // Has to stay the first member, because members are built in the order of declaration and the
  // services below take a reference to it. For the same reason a client should stay where it was
  // built.
  const BaseClient base_;

 public:
  RestClient(const Profile& profile, Cluster cluster, httpclient::ClientOptions options,
             std::stop_token stop = {});

  const ResourceSvc Policy;
  const ResourceSvc ComponentTemplate;
  const ResourceSvc IndexTemplate;
  const ResourceSvc Index;
  const AliasSvc Alias;
};

}  // namespace marrowgate::search
