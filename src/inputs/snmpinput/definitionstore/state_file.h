#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "inputs/snmpinput/definitionstore/definition.h"
#include "inputs/snmpinput/definitionstore/salt.h"

// The content of "definition-store.gob": JSON, in which what devices share is written once.
namespace marrowgate::definitionstore {

/// Secrets are written as digests under a fresh salt.
Result<std::string> EncodeState(const DefinitionMap& definitions);

struct DecodedState {
  DefinitionMap Definitions;
  definitionstore::Salt Salt;
};

Result<DecodedState> DecodeState(std::string_view text);

}  // namespace marrowgate::definitionstore
