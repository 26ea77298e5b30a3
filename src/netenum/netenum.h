// Display names for the codes of registries, protocols and vendors.
//
// Every file under tables/ is one table, and its heading row names its lookups, which the build
// turns into plain functions over constant data (docs/enumerations.md gives the format):
//
//   std::optional<std::string_view> IanaIfTypeName(uint64_t);
//   std::optional<std::string_view> IanaIcmp4CodeName(uint64_t, uint64_t);
//   std::optional<std::string_view> PostgresErrorCodeName(std::string_view);
//   std::optional<uint64_t> IetfIfaMetadataPortSpeedBw(uint64_t);
//
// A lookup matches its key exactly, never allocates and may be called from any thread. The text
// that it returns lives as long as the program.
#pragma once

#include "netenum/lookups.h"  // IWYU pragma: export
