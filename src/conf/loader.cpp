/*
 * Lays a file and environment variables over settings that already hold their defaults, then
 * validates the result. ReadNamespacedEnv sorts the variables by owner for Load, while LoadPlain
 * gathers a single set itself; both go through Decode and then Validate. Decode flattens the file
 * to dotted paths, and each setting takes its text from the variables or, failing that, from the
 * file. Settings are changed in place, so an error can leave some of them already assigned.
 */
#include "conf/loader.h"

#include "base/text.h"
#include "conf/rules.h"

namespace marrowgate::conf {
namespace {

using FileLeaves = std::map<std::string, base::Yaml>;

// A file with {output: {kafka: {topic: x}}} yields the one leaf "output.kafka.topic".
void Flatten(const base::Yaml& node, const std::string& path, FileLeaves& leaves) {
  if (!node.IsMapping()) leaves[path] = node;
  for (const auto& [key, value] : node.Entries()) {
    Flatten(value, path.empty() ? key.Text() : path + "." + key.Text(), leaves);
  }
}

std::string VariableName(const Opts& opts, const NamespaceComponent& owner, std::string_view path) {
  return fmt::format("{}{}{}{}", opts.EnvPrefix, owner.Namespace,
                     owner.Namespace.empty() ? "" : "_", EnvironmentForm(path));
}

Result<> AssignFromLayers(const Setting& row, const std::string& path, const FileLeaves& file,
                          const ProcessedKeys& variables) {
  std::string text;
  // The path is normalized too, because every underscore of a variable has become a dot: a key
  // "max_size" is found under "max.size". The file is searched by the path as it stands.
  if (const auto variable = variables.find(NormalizeKey("", path)); variable != variables.end()) {
    text = variable->second;
  } else if (const auto leaf = file.find(path); leaf != file.end()) {
    ASSIGN_OR_RETURN(text, leaf->second.AsText());
  } else {
    return {};
  }
  // An empty text is still a value: it clears the setting instead of keeping the default, and an
  // empty variable hides what the file says.
  if (!text.empty()) return row.Assign(text);
  row.Clear();
  return {};
}

Result<> Decode(const Sections& sections, const Opts& opts, const NamespaceComponent& owner,
                const ProcessedKeys& variables) {
  // Refuses a file whose root is no mapping before any setting is changed.
  RETURN_IF_ERROR(opts.File.AsMapping());
  FileLeaves file;
  Flatten(opts.File, "", file);
  for (const Section& section : sections) {
    for (const Setting& row : section.Rows) {
      const std::string path = section.KeyPath(row);
      RETURN_IF_ERROR(AssignFromLayers(row, path, file, variables), "error decoding {}",
                      VariableName(opts, owner, path));
    }
  }
  return {};
}

Result<> Validate(const Sections& sections, const Opts& opts, const NamespaceComponent& owner) {
  // For "OUTPUT_KAFKA" the scope is "output.kafka.", where the closing dot keeps out longer names
  // such as "output.kafka2". The empty global scope starts every path, so nothing is skipped. A
  // component that is not in the map makes `at` throw.
  const std::string scope =
      owner.Component.empty() ? "" : opts.NamespacedComponents.at(owner.Component) + ".";
  for (const Section& section : sections) {
    for (const Setting& row : section.Rows) {
      const std::string path = section.KeyPath(row);
      if (!path.starts_with(scope)) continue;
      if (const auto rule = FirstViolation(row, section.Rows)) {
        return Fail("{} failed validation: {}({})", VariableName(opts, owner, path), rule->Name,
                    rule->Parameter);
      }
    }
  }
  return {};
}

}  // namespace

std::string NormalizeKey(std::string_view prefix, std::string_view name) {
  if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
  return base::ToLower(base::Replace(name, '_', '.'));
}

NamespaceMap ReadNamespacedEnv(const Opts& opts) {
  // Seeded so that a caller who walks the map loads the global configuration even when no variable
  // has the prefix.
  NamespaceMap sets = {{NamespaceComponent(), ProcessedKeys()}};
  for (const auto& [name, value] : opts.Environment) {
    if (!name.starts_with(opts.EnvPrefix)) continue;
    const std::string rest = name.substr(opts.EnvPrefix.size());
    NamespaceComponent owner;
    std::string path = NormalizeKey("", rest);
    for (const auto& [form, keyPath] : opts.NamespacedComponents) {
      // With the form "OUTPUT_KAFKA", "SITEA_OUTPUT_KAFKA_TOPIC" matches at 5. The owner is
      // "SITEA", the remainder starts at 5 + 12 + 2 = 19 with "TOPIC", and the path is
      // "output.kafka.topic". "OUTPUT_KAFKA_TOPIC" starts with the form itself and stays global.
      const size_t at = rest.find("_" + form + "_");
      if (at == rest.npos || at == 0 || rest.starts_with(form)) continue;
      owner = {rest.substr(0, at), form};
      path = keyPath + "." + NormalizeKey("", rest.substr(at + form.size() + 2));
    }
    if (owner.Namespace != kDefaultNamespace) sets[owner][path] = value;
  }
  return sets;
}

Result<> Load(const Sections& sections, const Opts& opts, const NamespaceComponent& owner,
              const ProcessedKeys& variables) {
  if (const Result<> decoded = Decode(sections, opts, owner, variables); !decoded) {
    if (owner.Namespace.empty())
      return Wrap(decoded.error(), "error creating namespaced configuration");
    return Wrap(decoded.error(), "error creating default configuration for namespace {{{} {}}}",
                owner.Namespace, owner.Component);
  }
  return Validate(sections, opts, owner);
}

Result<> LoadPlain(const Sections& sections, const Opts& opts) {
  ProcessedKeys variables;
  for (const auto& [name, value] : opts.Environment) {
    if (name.starts_with(opts.EnvPrefix)) variables[NormalizeKey(opts.EnvPrefix, name)] = value;
  }
  // This runs before Decode, so a refused list leaves the settings untouched. Only variables that
  // match a setting are looked at; a blank in any other does no harm.
  for (const Section& section : sections) {
    for (const Setting& row : section.Rows) {
      const auto variable = variables.find(NormalizeKey("", section.KeyPath(row)));
      if (variable != variables.end() && base::Contains(variable->second, " ")) {
        return Fail("error decoding {}: expected one {}, found a list",
                    VariableName(opts, {}, variable->first), row.Kind());
      }
    }
  }
  RETURN_IF_ERROR(Decode(sections, opts, {}, variables));
  return Validate(sections, opts, {});
}

}  // namespace marrowgate::conf
