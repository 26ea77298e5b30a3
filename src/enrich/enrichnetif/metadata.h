/*
 * Keeps the interface table read from the user's file; Fetch copies attributes out of the current
 * table, so a later refresh cannot change them.
 */
#pragma once

#include "enrich/enrichnetif/netif.h"
#include "enrich/enrichnetif/user_file.h"

namespace marrowgate::enrichnetif {

/// The user's file of interface metadata.
class Metadata {
 public:
  Result<> Open(const logger::Logger& log, const FileOptions& options);

  enrich::Attributes Fetch(const Index& index) const {
    return AttributesOf(*file_.Current(), index);
  }

 private:
  UserFile<Netifs> file_;
};

}  // namespace marrowgate::enrichnetif
