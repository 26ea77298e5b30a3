/*
 * Stores component and index templates through the REST client, with a thread for each template.
 * Component templates go in chunks that are repeated until they succeed or a stop is requested;
 * index templates get one round, whose errors go back to the caller. Both use Concurrently, which
 * waits for its threads and joins their errors. Without overwrite, a template is looked up first
 * and written only if the answer is 404.
 */
#include "outputs/search/installer.h"

#include <algorithm>

#include "base/thread.h"

namespace marrowgate::search {
namespace {

// Also the limit on threads and requests running at once for component templates.
constexpr size_t kChunkSize = 8;

// The results are sized before the first thread starts and each thread writes its own slot, so no
// lock is needed. Capturing by reference works because the threads are joined before this returns.
Result<> Concurrently(size_t count, const std::function<Result<>(size_t)>& install) {
  std::vector<Result<>> results(count);
  std::vector<std::jthread> threads;
  for (size_t i = 0; i < count; ++i) {
    // The index is captured by value, because the loop changes it while threads are running.
    threads.push_back(base::StartThread("template", [&, i](auto) { results[i] = install(i); }));
  }
  // Destroying a jthread joins it. Without this line the results would be read while threads still
  // write them.
  threads.clear();
  // Errors are gathered by index, so their order does not depend on which thread finished first.
  std::vector<Error> errors;
  for (const Result<>& result : results) {
    if (!result) errors.push_back(result.error());
  }
  if (errors.empty()) return {};
  return Fail(Error::Join(errors, "; "));
}

}  // namespace

// The client is kept by reference and must outlive the installer.
TemplateInstaller::TemplateInstaller(const RestClient& client, std::string_view outputName,
                                     bool overwrite, const logger::Logger& log)
    : client_(client),
      overwrite_(overwrite),
      componentLog_(log.Named(fmt::format("component_template_manager[{}]", outputName))),
      indexLog_(log.Named(fmt::format("index_template_manager[{}]", outputName))) {}

bool TemplateInstaller::HandleComponentTemplates(
    std::span<const templates::ComponentTemplate> components, base::Duration pause,
    const std::stop_token& stop) const {
  // Rounds up: 17 templates give (17 + 7) / 8 = 3 chunks, 16 give 2 and none give 0, in which case
  // the loop is skipped.
  const size_t chunks = (components.size() + kChunkSize - 1) / kChunkSize;
  // The step of the loop is the pause, not the counter, so a failed chunk comes round again. The
  // pause also follows the last chunk.
  for (size_t done = 0; done < chunks && !stop.stop_requested();
       base::SleepWithContext(stop, pause)) {
    // With 17 templates and two chunks done this starts at 16, and the single one left is the
    // count passed on.
    const auto rest = components.subspan(done * kChunkSize);
    const Result<> installed = Concurrently(std::min(rest.size(), kChunkSize), [&](size_t i) {
      return InstallComponentTemplate(rest[i]);
    });
    if (installed) {
      // The increment inside this message is what moves the loop on to the next chunk, so the
      // message cannot simply be removed. It also makes the logged number start at 1.
      componentLog_.Info(
          fmt::format("component template chunk {}/{} created successfully", ++done, chunks));
    } else if (!stop.stop_requested()) {
      componentLog_.Error(fmt::format(
          "error inserting chunk of component templates retrying in {} milliseconds - {}",
          pause / std::chrono::milliseconds(1), installed.error()));
    }
  }
  // A stop during the last pause gives false too, even though every chunk was stored.
  return !stop.stop_requested();
}

// When a chunk is repeated without overwrite, the templates stored by the earlier attempt answer
// 200 and are left alone. With overwrite they are written again.
Result<> TemplateInstaller::InstallComponentTemplate(const templates::Template& component) const {
  if (!overwrite_) {
    ASSIGN_OR_RETURN(const Answer found, client_.ComponentTemplate.Get(component.Name));
    if (found.Status == 200) {
      componentLog_.Info(fmt::format("component template '{}' exists", component.Name));
      return {};
    }
    if (found.Status != 404) {
      return Fail("status code {} is not expected, expecting 404 or 200 - {} ", found.Status,
                  found.Json());
    }
  }
  componentLog_.Info(fmt::format("creating component template '{}'", component.Name));
  const Result<Answer> put = client_.ComponentTemplate.Put(component.Name, component.Body);
  if (!put) return Fail("error on put component template request - {}", put.error());
  if (put->Status == 200) return {};
  return Fail("unexpected response status code of {} - expecting 200 - {}", put->Status,
              put->Json());
}

// Starts as many threads as there are templates, without the chunk limit, and does not retry.
Result<> TemplateInstaller::HandleIndexTemplates(
    std::span<const templates::IndexTemplate> indexTemplates) const {
  return InContext("error while handling index templates",
                   Concurrently(indexTemplates.size(),
                                [&](size_t i) { return InstallIndexTemplate(indexTemplates[i]); }));
}

Result<> TemplateInstaller::InstallIndexTemplate(const templates::Template& index) const {
  if (!overwrite_) {
    ASSIGN_OR_RETURN(const bool exists, IndexTemplateExists(index.Name),
                     "error while checking if index template exists");
    if (exists) {
      indexLog_.Info(fmt::format("index template '{}' exists", index.Name));
      return {};
    }
  }
  indexLog_.Info(fmt::format("creating index template '{}'", index.Name));
  RETURN_IF_ERROR(PutIndexTemplate(index),
                  "error inserting template '{}': error on put index template request", index.Name);
  return {};
}

// Only 404 counts as absent. A 503 becomes an error, because taking it for absent would let the
// caller write over a template that exists.
Result<bool> TemplateInstaller::IndexTemplateExists(std::string_view name) const {
  ASSIGN_OR_RETURN(const Answer found, client_.IndexTemplate.Get(name),
                   "error while getting index template");
  if (found.Status == 200 || found.Status == 404) return found.Status == 200;
  return Fail("status code {} is not expected, expecting 404 or 200: {}", found.Status,
              found.Json());
}

// Any status but 200 is a failure, other 2xx codes included.
Result<> TemplateInstaller::PutIndexTemplate(const templates::Template& index) const {
  ASSIGN_OR_RETURN(const Answer put, client_.IndexTemplate.Put(index.Name, index.Body),
                   "error on put index template request");
  if (put.Status == 200) return {};
  return Fail("unexpected response status code of {}, expecting 200: {}", put.Status, put.Json());
}

}  // namespace marrowgate::search
