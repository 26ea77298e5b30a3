#pragma once

#include "base/error.h"
#include "xstore/key_store.h"

// The two files of a `KeyStore`.
namespace marrowgate::xstore {

/// Unless either file exists, writes a new pair and puts it into `keys`.
Result<> GenerateKeyFiles(const KeyOpts& opts, KeyTexts& keys);

Result<> RequireKeyFiles(const KeyOpts& opts);

/// Reads those of `keys` that are still empty.
Result<> LoadKeyFiles(const KeyOpts& opts, KeyTexts& keys);

}  // namespace marrowgate::xstore
