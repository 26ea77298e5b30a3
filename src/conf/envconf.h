#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/process.h"
#include "conf/setting.h"

/// The reader of the settings that come from the environment alone, because they are needed before
/// the rest: those of the logger and of the HTTP API. Unlike the loader it refuses an empty number,
/// and reports every failure instead of the first.
namespace marrowgate::conf::envconf {

struct Options {
  std::string Prefix;  ///< without its underscore
  base::Environment Environment;
  std::set<std::string> IgnoredNamespaces;
};

/// By namespace word; the empty word is the global one, which is always there.
template <typename T>
using ConfByNamespace = std::map<std::string, T>;

/// For each namespace that some variable hints at, the keys of the rows that it hints at.
ConfByNamespace<std::set<std::string_view>> DiscoverNamespaces(const Settings& rows,
                                                               const Options& options);

void Fill(const Settings& rows, const Options& options, std::string_view word,
          std::vector<Error>& errors);
void Validate(const Settings& rows, const Options& options, std::string_view word,
              const std::set<std::string_view>& named, std::vector<Error>& errors);

/// Fills a copy of `defaults` for each namespace, lets `finish` adjust it, and validates it.
template <typename T>
Result<ConfByNamespace<T>> InterpretWithOptions(
    T defaults, const Options& options,
    const std::function<void(std::type_identity_t<T>&)>& finish = {}) {
  const auto namespaces = DiscoverNamespaces(defaults.Rows(), options);
  ConfByNamespace<T> confs;
  std::vector<Error> errors;
  for (const auto& [word, named] : namespaces) {
    T& conf = confs.emplace(word, defaults).first->second;
    Fill(conf.Rows(), options, word, errors);
    if (finish) finish(conf);
  }
  if (errors.empty()) {
    for (auto& [word, conf] : confs)
      Validate(conf.Rows(), options, word, namespaces.at(word), errors);
  }
  if (!errors.empty()) return Fail(Error::Join(errors, "; "));
  return confs;
}

}  // namespace marrowgate::conf::envconf
