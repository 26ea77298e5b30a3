#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>

#include "base/bytes.h"
#include "snmp/oid.h"

namespace marrowgate::snmp {

/// The OIDs of a request, already encoded. Make it once and send it at every poll.
class BindingList {
 public:
  BindingList() = default;
  explicit BindingList(std::span<const OID> oids);
  BindingList(std::initializer_list<OID> oids) : BindingList(std::span(oids)) {}

  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  base::ByteView Encoded() const { return encoded_; }

  /// Decodes them again, so that an owner need not keep both forms.
  OIDs ToOIDs() const;

  bool operator==(const BindingList&) const = default;

 private:
  base::Bytes encoded_;
  size_t size_ = 0;
};

}  // namespace marrowgate::snmp
