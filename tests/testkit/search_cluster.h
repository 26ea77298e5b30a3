#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "testkit/http_stub.h"
#include "testkit/search_schema.h"

namespace marrowgate::testkit {

/// A strict stand-in for one Elasticsearch or OpenSearch node, which remembers what it is sent.
class SearchCluster {
 public:
  /// Answers in the cluster's place, unless it gives nothing.
  using Interceptor = std::function<std::optional<HttpReply>(const HttpRequest&)>;

  struct Index {
    SearchSchema Schema;
    bool IsDataStream = false;
    std::vector<boost::json::object> Documents;
    std::set<std::string> Points;
    std::set<std::string> Guessed;  ///< fields that no mapping names
  };

  struct State {
    std::map<std::string, boost::json::object> Policies;
    std::map<std::string, boost::json::object> Components;
    std::map<std::string, boost::json::object> Templates;
    std::map<std::string, Index> Indices;
    std::map<std::string, std::string> WriteIndices;  ///< by alias

    /// Every refusal but "not found", every value lost in silence, and every plain index that was
    /// created under the name of a rollover alias.
    std::vector<std::string> Problems;
  };

  /// `authorization` is the pattern of that header; by default, the output's default login.
  explicit SearchCluster(SearchEngine engine, std::string authorization = "",
                         HttpStubOptions options = {});

  HttpStub& Server() { return server_; }
  State Snapshot() const { return *state_.Lock(); }
  void Intercept(Interceptor interceptor) { *interceptor_.Lock() = std::move(interceptor); }

  /// "PUT /a" for each request so far.
  std::vector<std::string> Calls() const;

  /// Those of an index or data stream, as soon as there are `count`. Throws if they do not come.
  std::vector<boost::json::object> WaitForDocuments(const std::string& index,
                                                    size_t count = 1) const;

 private:
  HttpReply Handle(const HttpRequest& request);

  const SearchEngine engine_;
  const std::string authorization_;
  base::Guarded<State> state_;
  base::Guarded<Interceptor> interceptor_;
  HttpStub server_;
};

}  // namespace marrowgate::testkit
