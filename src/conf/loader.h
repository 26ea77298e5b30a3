#pragma once

#include <compare>
#include <map>
#include <string>
#include <string_view>

#include "base/process.h"
#include "base/yaml.h"
#include "conf/setting.h"

/// Layers, lowest first: declared defaults, the program's overrides of them, the file, the
/// environment. A layer only replaces settings that exist, and whatever else it holds is ignored.
namespace marrowgate::conf {

template <typename T>
concept Conf = requires(T conf) {
  /// The first two layers, for the same program.
  { std::as_const(conf).NewDefaultConf() } -> std::same_as<T>;
  { conf.Sections() } -> std::same_as<Sections>;
};

struct Opts {
  std::string EnvPrefix;  ///< with its underscore
  /// From environment form to key path: "OUTPUT_KAFKA" to "output.kafka".
  std::map<std::string, std::string> NamespacedComponents;
  base::Yaml File;
  base::Environment Environment;
};

/// JZ_SITEA_OUTPUT_KAFKA_TOPIC belongs to {"SITEA", "OUTPUT_KAFKA"}. Both are empty for a global
/// variable.
struct NamespaceComponent {
  auto operator<=>(const NamespaceComponent&) const = default;

  std::string Namespace;
  std::string Component;
};

inline constexpr std::string_view kDefaultNamespace = "default";

/// From key path to the text of the variable that sets it.
using ProcessedKeys = std::map<std::string, std::string>;
using NamespaceMap = std::map<NamespaceComponent, ProcessedKeys>;

/// "JZ_OUTPUT_KAFKA_ENABLE" gives "output.kafka.enable".
std::string NormalizeKey(std::string_view prefix, std::string_view name);

/// Sorts the variables that have the prefix by whom they configure. The global set is always there.
NamespaceMap ReadNamespacedEnv(const Opts& opts);

/// Applies the file and one set of variables, then validates: everything for the global set, and
/// for a namespace only its component. A violation names the variable to fix.
Result<> Load(const Sections& sections, const Opts& opts, const NamespaceComponent& owner,
              const ProcessedKeys& variables);

/// The global configuration, and a complete copy for each namespace of a component. A copy sees the
/// defaults, the file and its own variables, but no global variable.
template <Conf T>
struct NamespacedConf {
  static Result<NamespacedConf> Initialize(const T& identity, const Opts& opts) {
    NamespacedConf loaded{identity};
    for (const auto& [owner, variables] : ReadNamespacedEnv(opts)) {
      T conf = identity.NewDefaultConf();
      RETURN_IF_ERROR(Load(conf.Sections(), opts, owner, variables));
      if (owner.Namespace.empty()) {
        loaded.Default = std::move(conf);
      } else {
        loaded.Namespaces.emplace(owner, std::move(conf));
      }
    }
    return loaded;
  }

  T Default;
  std::map<NamespaceComponent, T> Namespaces;
};

/// `Load` without namespaces. Here a value with a blank is a list, which no setting takes.
Result<> LoadPlain(const Sections& sections, const Opts& opts);

template <Conf T>
Result<T> New(const T& identity, const Opts& opts) {
  T conf = identity.NewDefaultConf();
  RETURN_IF_ERROR(LoadPlain(conf.Sections(), opts));
  return conf;
}

}  // namespace marrowgate::conf
