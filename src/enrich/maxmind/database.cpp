/*
 * Reads MaxMind DB files through libmaxminddb. `Open` maps the file, `Lookup` finds the entry of
 * an address, and `Entry::Get` follows a path of keys inside it and converts what it finds. An
 * entry is just a pointer and an offset into the open database, so no value is decoded before
 * `Get`.
 */
#include "enrich/maxmind/database.h"

#include <maxminddb.h>
#include <netinet/in.h>

#include <cstring>
#include <vector>

namespace marrowgate::maxmind {

using jzdata::Value;

Result<Database> Database::Open(const std::string& path) {
  auto db = std::make_unique<MMDB_s>();
  const int status = MMDB_open(path.c_str(), MMDB_MODE_MMAP, db.get());
  // The library leaves the cause in errno here, so it is read before another call can change it.
  if (status == MMDB_FILE_OPEN_ERROR) return Fail(Error::FromErrno("open", path));
  if (status != MMDB_SUCCESS)
    return Fail("error opening database {}: {}", path, MMDB_strerror(status));
  Database database;
  // Only a database that did open needs MMDB_close; after a failure above, the unique_ptr frees
  // just the struct.
  database.db_.reset(db.release(), [](MMDB_s* open) {
    MMDB_close(open);
    delete open;
  });
  return database;
}

Result<Database::Entry> Database::Lookup(const base::IPAddress& address) const {
  const base::IPAddress plain = address.Unmapped();
  sockaddr_in four{.sin_family = AF_INET};
  sockaddr_in6 six{.sin6_family = AF_INET6};
  std::memcpy(plain.Is4() ? static_cast<void*>(&four.sin_addr) : &six.sin6_addr,
              plain.Bytes().data(), plain.Bytes().size());
  const void* socketAddress = plain.Is4() ? static_cast<void*>(&four) : &six;

  int status = MMDB_SUCCESS;
  const MMDB_lookup_result_s result =
      MMDB_lookup_sockaddr(db_.get(), static_cast<const sockaddr*>(socketAddress), &status);
  if (status != MMDB_SUCCESS) return Fail("{}", MMDB_strerror(status));
  Entry entry;
  entry.db_ = result.found_entry ? db_.get() : nullptr;
  entry.offset_ = result.entry.offset;
  return entry;
}

Result<Value> Database::Entry::Get(std::initializer_list<const char*> path) const {
  if (!db_) return Value();
  std::vector<const char*> keys(path);
  keys.push_back(nullptr);
  MMDB_entry_s entry{db_, offset_};
  MMDB_entry_data_s data{};
  const int status = MMDB_aget_value(&entry, &data, keys.data());
  if (status == MMDB_LOOKUP_PATH_DOES_NOT_MATCH_DATA_ERROR) return Value();
  if (status != MMDB_SUCCESS) return Fail("{}", MMDB_strerror(status));
  // Without data the type means nothing, so 0 leads to the default; maps, arrays and booleans end
  // there too, as null.
  switch (data.has_data ? data.type : 0) {
    case MMDB_DATA_TYPE_UTF8_STRING:
      return Value(std::string_view(data.utf8_string, data.data_size));
    case MMDB_DATA_TYPE_DOUBLE: return Value(data.double_value);
    case MMDB_DATA_TYPE_FLOAT: return Value(double{data.float_value});
    case MMDB_DATA_TYPE_UINT16: return Value(data.uint16);
    case MMDB_DATA_TYPE_UINT32: return Value(data.uint32);
    case MMDB_DATA_TYPE_UINT64: return Value(data.uint64);
    default: return Value();
  }
}

}  // namespace marrowgate::maxmind
