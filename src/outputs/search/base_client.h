#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

#include "http/httpclient/client.h"
#include "outputs/search/cluster.h"
#include "outputs/search/profile.h"

namespace marrowgate::search {

/// An answer of any status whose body is a JSON object.
struct Answer {
  bool Successful() const { return Status >= 200 && Status <= 299; }
  std::string Json() const;

  /// The member "error" as JSON, or empty if there is none.
  std::string ErrorJson() const;

  /// "unexpected status code 503: {}"
  Failure Unexpected() const;

  int Status = 0;
  boost::json::object Body;
};

/// Sends management requests to the first node, from any number of threads. It never retries.
class BaseClient {
 public:
  /// The profile must outlive the client. `stop` aborts every request.
  BaseClient(const Profile& profile, Cluster cluster, httpclient::ClientOptions options,
             std::stop_token stop);

  Result<Answer> Get(std::string_view path) const;
  Result<Answer> Post(std::string_view path, std::string_view body) const;
  Result<Answer> Put(std::string_view path, std::string_view body) const;
  Result<Answer> Delete(std::string_view path) const;

  /// Gives the status.
  Result<int> Head(std::string_view path) const;

 private:
  Result<httpclient::Response> Send(std::string_view method, std::string_view path,
                                    std::string_view body = {}) const;

  const Profile& profile_;
  const Cluster cluster_;
  const std::string address_;
  const httpclient::Client http_;
  const std::stop_token stop_;
};

/// Puts `context`, unless it is empty, before the message of a failure.
template <typename T>
Result<T> InContext(std::string_view context, Result<T> result) {
  if (result || context.empty()) return result;
  return Fail(result.error().Wrapped(context));
}

}  // namespace marrowgate::search
