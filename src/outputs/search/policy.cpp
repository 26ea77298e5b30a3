/*
 * Installs the default lifecycle policy when there is none under the id. EnsurePolicy asks with a
 * GET and sends the PUT only after a 404. Failures go back to the caller as results, and the log
 * tells only the regular course.
 */
#include "outputs/search/policy.h"

namespace marrowgate::search {
namespace {

// Any status but 200 and 404 is an error. A 401, for instance, must not pass for a missing policy
// and lead to a PUT.
Result<bool> PolicyExists(const RestClient& client, const Profile& profile, std::string_view id) {
  const Result<Answer> found = client.Policy.Get(id);
  if (!found) return Fail(fmt::runtime(profile.Policy.CheckFailed), id, found.error());
  if (found->Status != 200 && found->Status != 404) return found->Unexpected();
  return found->Status == 200;
}

Result<> InsertPolicy(const RestClient& client, const Profile& profile, std::string_view id) {
  ASSIGN_OR_RETURN(const Answer put, client.Policy.Put(id, profile.Policy.Default),
                   "error while sending put request for {} policy '{}'", profile.Policy.Kind, id);
  // An error in the body is reported before the status is judged, because it tells the cause and
  // the number alone does not.
  if (const std::string error = put.ErrorJson(); !error.empty()) {
    return Fail(fmt::runtime(profile.Policy.Refused), id, error);
  }
  if (!put.Successful()) return put.Unexpected();
  return {};
}

}  // namespace

Result<> EnsurePolicy(const RestClient& client, const Profile& profile, std::string_view id,
                      const logger::Logger& log) {
  const std::string_view kind = profile.Policy.Kind;
  ASSIGN_OR_RETURN(const bool exists, PolicyExists(client, profile, id),
                   "error while checking if {} policy exists", kind);
  if (exists) {
    log.Info(fmt::format("{} policy '{}' already exists", kind, id));
    return {};
  }
  log.Info(fmt::format(fmt::runtime(profile.Policy.Absent), id));
  RETURN_IF_ERROR(InContext(profile.Policy.InsertContext, InsertPolicy(client, profile, id)));
  log.Info(fmt::format("{} policy '{}' created", kind, id));
  return {};
}

}  // namespace marrowgate::search
