/*
 * Creates the first index behind a rollover alias, unless the alias is already there, in which
 * case a repeated call changes nothing.
 */
#include "outputs/search/write_index.h"

#include "base/json.h"

namespace marrowgate::search {
namespace {

Result<> InsertIndex(const RestClient& client, const std::string& index, const std::string& alias,
                     const logger::Logger& log) {
  using boost::json::object;
  // Writes sent to the alias go to the index that carries this flag.
  const object aliases{{alias, object{{"is_write_index", true}}}};
  ASSIGN_OR_RETURN(const std::string body, base::MarshalJson(object{{"aliases", aliases}}));
  ASSIGN_OR_RETURN(const Answer put, client.Index.Put(index, body), "error creating index");
  // A failed request has already returned above; an error in the answer's body is reported next,
  // and a bad status without one last.
  if (const std::string error = put.ErrorJson(); !error.empty())
    return Fail("error creating index: {}", error);
  if (!put.Successful()) return Wrap(put.Unexpected().value(), "error creating index");
  log.Info(fmt::format("index '{}' created", index));
  log.Debug(fmt::format("index created: {}", put.Json()));
  return {};
}

}  // namespace

Result<> CreateWriteIndex(const RestClient& client, const std::string& alias,
                          const logger::Logger& log) {
  ASSIGN_OR_RETURN(const bool exists, client.Alias.AliasExists(alias),
                   "error while checking if write index exists");
  if (exists) {
    log.Info(fmt::format("'{}' already exists, skipping write index creation", alias));
    return {};
  }
  // Rollover needs a name that ends in a dash and a number, which it counts up: "-000001" is
  // followed by "-000002".
  const std::string index = alias + "-000001";
  log.Info(fmt::format("creating write index '{}'", index));
  RETURN_IF_ERROR(InsertIndex(client, index, alias, log), "error inserting index '{}'", index);
  return {};
}

}  // namespace marrowgate::search
