/*
 * Answers a request for a support bundle with a gzipped tar archive. The options come from the
 * query and then from the JSON body, and without authentication the paths in them are checked
 * against the collector's own directories before anything is collected. Errors in the request give
 * 400 and a failing bundler gives 500. The archive is complete before the response is made, so a
 * failure while sending it can only be logged.
 */
#include <filesystem>

#include "base/json.h"
#include "base/text.h"
#include "shell/api/handlers.h"
#include "shell/support/bundler.h"

namespace marrowgate::api {
namespace {

namespace json = boost::json;
using httpserver::Response;
using support::BundleOptions;

Response BadRequest(std::string_view context, const Error& error) {
  return Response::Problem(400, fmt::format("{}An error occurred: {}, Code: 400", context, error));
}

Result<> handleQueryParams(const httpserver::Request& request, BundleOptions& options) {
  for (const auto& [name, target] : {std::pair("interval", &options.MetricsInterval),
                                     std::pair("times", &options.MetricsTimes)}) {
    const std::string text = request.Query(name);
    // An empty value is read as 0, not refused as a bad number.
    const auto number = base::ParseDecimal<int64_t>(text.empty() ? "0" : text);
    if (!number) return Fail("failed to parse query parameter '{}' {}", name, number.error());
    *target = *number;
  }
  return {};
}

Result<> Read(const json::value& value, std::string& text) {
  // Null leaves the text as it was, the same as leaving the key out.
  if (value.is_null()) return {};
  // A NUL would end the path early in a C call, which could then open something other than what
  // was checked.
  if (!value.is_string() || value.get_string().find('\0') != json::string::npos)
    return Fail("expected a text");
  text = value.get_string();
  return {};
}

Result<> Read(const json::value& value, std::vector<std::string>& texts) {
  if (value.is_null()) return {};
  if (!value.is_array()) return Fail("expected a list");
  // A null item stays in the list as an empty text, which `Confine` skips.
  for (const json::value& item : value.get_array())
    RETURN_IF_ERROR(Read(item, texts.emplace_back()));
  return {};
}

Result<> handleBody(std::string_view body, BundleOptions& options) {
  ASSIGN_OR_RETURN(const json::value document, base::ParseJson(body));
  if (document.is_null()) return {};
  if (!document.is_object()) return Fail("expected an object");
  for (const auto& member : document.get_object()) {
    // Keys match in any case, so one object can name an option twice, as with "logDirPath" and
    // "LOGDIRPATH": a later text replaces the earlier one, while lists add up. Unknown keys are
    // ignored.
    const auto read = [&](std::string_view key, auto& target) -> Result<> {
      if (base::EqualFold(member.key(), key))
        RETURN_IF_ERROR(Read(member.value(), target), "{}", key);
      return {};
    };
    RETURN_IF_ERROR(read("logDirPath", options.LogDirPath));
    RETURN_IF_ERROR(read("configDirPath", options.ConfigDirPath));
    RETURN_IF_ERROR(read("integrationLogs", options.IntegrationLogs));
    RETURN_IF_ERROR(read("miscArtifactPaths", options.MiscArtifactPaths));
  }
  return {};
}

bool ResolvesInside(const std::string& path, std::string_view directory) {
  std::error_code noPath;
  std::error_code noDirectory;
  // Canonical paths have no links or ".." left, and the added slash makes the prefix end at a
  // whole name: "/a/logs/" does not start with "/a/log/". A path that does not exist counts as
  // outside.
  const std::string real = std::filesystem::canonical(path, noPath).native() + "/";
  const std::string root = std::filesystem::canonical(directory, noDirectory).native() + "/";
  // Both errors matter: after a failure the canonical path is empty, and a root of "/" would match
  // any absolute path.
  return !noPath && !noDirectory && real.starts_with(root);
}

// Anyone who can reach the port may be asking, so they get only the collector's own files.
Result<> Confine(base::AppName app, BundleOptions& options) {
  options.Decrypt = false;
  std::vector<std::string> named = options.MiscArtifactPaths;
  named.insert(named.end(), {options.LogDirPath, options.ConfigDirPath});
  for (const std::string& path : named) {
    if (!path.empty() && !ResolvesInside(path, support::DefaultLogDir(app)) &&
        !ResolvesInside(path, support::kDefaultConfigDir)) {
      return Fail("without basic authentication a path must lie in {} or {}, and {} does not",
                  support::DefaultLogDir(app), support::kDefaultConfigDir, base::Quote(path));
    }
  }
  return {};
}

}  // namespace

Response SupportBundle(const Call& call) {
  const Services& services = call.Services;
  BundleOptions options{.PrivateKeyFiles = services.PrivateKeyFiles};
  if (const Result<> read = handleQueryParams(call.Request, options); !read)
    return BadRequest("", read.error());
  if (const Result<> read = handleBody(call.Request.Body, options); !read) {
    return BadRequest("error handling body: ", read.error().Wrapped("failed to parse JSON"));
  }
  // This has to follow the body, which supplies the paths to be checked.
  if (const Result<> allowed = call.Authenticated ? Result<>() : Confine(services.App, options);
      !allowed) {
    return BadRequest("", allowed.error());
  }

  auto archive =
      support::Bundler(services.App, std::move(options), services.Metrics.DefaultRegistry(),
                       logger::Global(), call.Request.Stop)
          .Bundle();
  if (!archive)
    return Response::Problem(500, fmt::format("failed to run bundler: {}", archive.error()));
  return {.Body = std::move(*archive),
          .Headers = {{"Content-Disposition", "attachment; filename=" + support::BuildBundleName()},
                      {"Content-Type", "application/gzip"}},
          .OnWriteFailure = [log = services.Logger](const Error& error) {
            log.Error("failed to write tarball data", {{"error", error}});
          }};
}

}  // namespace marrowgate::api
