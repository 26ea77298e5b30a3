/*
 * Reads YAML files through a KeyPair, which decrypts them if needed, and hands each top-level name
 * and record to a visitor. Both entry points send a file through Visit: initialise, get the plain
 * text, parse, visit. The first error ends the work, so a visitor may by then have seen some of
 * the records.
 */
#include "xstore/decrypt_yaml.h"

#include "base/files.h"
#include "xstore/key_pair.h"

namespace marrowgate::xstore {
namespace {

// The whole text is parsed before the first visit, so a syntax error hands out no record of that
// file.
Result<> VisitText(std::string_view text, const RecordVisitor& visit) {
  ASSIGN_OR_RETURN(const base::Yaml document, base::ParseYaml(text));
  ASSIGN_OR_RETURN(const auto entries, document.AsMapping());
  for (const auto& [name, record] : entries) RETURN_IF_ERROR(visit(name.Text(), record));
  return {};
}

// Initialising again reads nothing, so a password costs its scrypt once for each key pair.
Result<> Visit(KeyPair& pair, const std::string& path, StoreType type, const RecordVisitor& visit) {
  RETURN_IF_ERROR(pair.Initialize(), "error initializing the key store");
  ASSIGN_OR_RETURN(const std::string text, pair.DecryptFileBytes(path, type),
                   "error decrypting file");
  RETURN_IF_ERROR(VisitText(text, visit), "error unmarshalling decrypted file");
  return {};
}

}  // namespace

Result<> VisitYamlFile(const std::string& path, StoreType type, const KeyOpts& opts,
                       const RecordVisitor& visit) {
  KeyPair pair(opts);
  return Visit(pair, path, type, visit);
}

Result<> VisitYamlDirectory(const std::string& directory, StoreType type, const KeyOpts& opts,
                            const RecordVisitor& visit) {
  ASSIGN_OR_RETURN(const auto paths, base::WalkYamlDirectory(directory),
                   "error walking directory {}", directory);
  // Shared by all the files. It is initialised only inside Visit, so a directory without YAML
  // files succeeds without that step.
  KeyPair pair(opts);
  for (const std::string& path : paths)
    RETURN_IF_ERROR(Visit(pair, path, type, visit), "error decrypting file {}", path);
  return {};
}

}  // namespace marrowgate::xstore
