#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/ip_address.h"
#include "jzdata/value.h"

struct MMDB_s;

namespace marrowgate::maxmind {

/// An open MaxMind DB file, which any number of threads may read.
class Database {
 public:
  /// What the database holds for one address. It must not outlive the database.
  class Entry {
   public:
    /// The text or number at a path of keys; null if there is none.
    Result<jzdata::Value> Get(std::initializer_list<const char*> path) const;

   private:
    friend class Database;

    const MMDB_s* db_ = nullptr;  // null if the address is not in the database
    uint32_t offset_ = 0;
  };

  static Result<Database> Open(const std::string& path);

  Result<Entry> Lookup(const base::IPAddress& address) const;

 private:
  Database() = default;

  std::shared_ptr<const MMDB_s> db_;
};

}  // namespace marrowgate::maxmind
