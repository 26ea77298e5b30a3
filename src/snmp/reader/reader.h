#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "base/yaml.h"
#include "snmp/def/codec.h"
#include "snmp/def/definitions.h"

/// Reads definition files, each a YAML mapping from id to entity. `Entity` is a device, a device
/// group, an object, an object group or an object type.
namespace marrowgate::reader {

/// In the order of the file.
template <typename Entity>
using Entries = std::vector<std::pair<std::string, Entity>>;

/// The YAML files at any depth below a directory, in lexical order.
Result<std::vector<std::string>> ListDirectory(const std::string& directory);

template <typename Entity>
Result<> DecodeEntry(const std::string& id, const base::Yaml& body, Entries<Entity>& entries) {
  Entity& entity = entries.emplace_back(id, Entity()).second;
  RETURN_IF_ERROR(def::FromYaml(body, entity), "{} {}", Entity::Kind, base::Quote(id));
  return {};
}

template <typename Entity>
Result<Entries<Entity>> Decode(const base::Yaml& document) {
  ASSIGN_OR_RETURN(const auto mapping, document.AsMapping());
  Entries<Entity> entries;
  entries.reserve(mapping.size());
  for (const auto& [id, body] : mapping) RETURN_IF_ERROR(DecodeEntry(id.Text(), body, entries));
  return entries;
}

/// Runs no entity's own check.
template <typename Entity>
Result<Entries<Entity>> ReadFile(const std::string& path) {
  ASSIGN_OR_RETURN(const std::string text, base::ReadFile(path), "failed to read file {}",
                   base::Quote(path));
  ASSIGN_OR_RETURN(auto entries, base::ParseYaml(text).and_then(Decode<Entity>),
                   "failed to unmarshal file {}", base::Quote(path));
  return entries;
}

/// Refuses an id that two files define, and an entity that fails its own check.
template <typename Entity>
Result<def::ById<Entity>> ReadDirectory(const std::string& directory) {
  ASSIGN_OR_RETURN(const auto paths, ListDirectory(directory), "failed to walk directory");
  def::ById<Entity> entities;
  for (const std::string& path : paths) {
    ASSIGN_OR_RETURN(auto entries, ReadFile<Entity>(path), "failed to read definitions");
    for (auto& [id, entity] : entries) {
      if (entities.contains(id)) {
        return Fail("found duplicate {} with id {}", Entity::Kind, base::Quote(id));
      }
      RETURN_IF_ERROR(entity.Validate(), "failed to validate {} with id {}", Entity::Kind,
                      base::Quote(id));
      entities.emplace(std::move(id), std::move(entity));
    }
  }
  return entities;
}

}  // namespace marrowgate::reader
