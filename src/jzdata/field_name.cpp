/*
 * Keeps one table of interned names for the process, and finds the children of a name through
 * links stored with the parent. Entries are added but not moved or removed, so a FieldName can be
 * a bare pointer. Lookups by text share the lock and additions take it alone. Known children are
 * found without it, because a link is published after it has been fully written.
 */
#include "jzdata/field_name.h"

#include <cstring>
#include <deque>
#include <map>

#include "base/guarded.h"
#include "base/json_text.h"

namespace marrowgate::jzdata {

class FieldName::Table {
 public:
  static base::SharedGuarded<Table>& Instance() {
    static auto& table = *new base::SharedGuarded<Table>;  // names outlive every static object
    return table;
  }

  const Entry* Find(std::string_view text) const {
    const auto found = byText_.find(text);
    return found == byText_.end() ? nullptr : found->second;
  }

  const Entry* Intern(std::string_view text) {
    // Looked up again under the exclusive lock, as another thread may have added the name since
    // the caller's own search.
    if (const Entry* known = Find(text)) return known;
    base::Buffer key;
    base::AppendJsonString(key, text);
    key.Append(':');
    // Text, key and 32 spaces share one string, so that reading the key in whole blocks stays
    // inside it. For "a.b" that is 3 bytes, then 6, then the padding.
    const std::string_view stored =
        texts_.emplace_back(fmt::format("{}{}{:{}}", text, key.View(), "", kKeyBlock));

    Entry& entry = entries_.emplace_back();
    entry.Id = static_cast<uint32_t>(byText_.size());
    entry.Text = stored.substr(0, text.size());
    entry.JsonKey = stored.substr(text.size(), key.Size());
    byText_.emplace(entry.Text, &entry);
    // The cached order lacks the new name. Holders of the old one keep their copy alive.
    order_ = nullptr;
    return &entry;
  }

  // Another thread may have added the link since this one missed it.
  const Entry* Adopt(const Entry& parent, std::string_view suffix) {
    if (const Entry* known = Linked(parent, suffix)) return known;
    const Entry* child = Intern(fmt::format("{}.{}", parent.Text, suffix));
    // Head starts at 0, so a suffix shorter than eight bytes leaves zeros behind it.
    Link link{0, static_cast<uint32_t>(suffix.size()), child, nullptr};
    std::memcpy(&link.Head, suffix.data(), std::min(suffix.size(), sizeof link.Head));
    const uint32_t near = parent.NearCount.load(std::memory_order_relaxed);
    if (near < kNear) {
      parent.Near[near] = link;
      // Released after the link is written, so a reader that sees the new count also sees the
      // link. Writers hold the lock, hence the relaxed load above.
      parent.NearCount.store(near + 1, std::memory_order_release);
    } else {
      Link& far = links_.emplace_back(link);
      // Next is set before the link becomes the head, so a reader without the lock finds an
      // unbroken list.
      far.Next = parent.Far.load(std::memory_order_relaxed);
      parent.Far.store(&far, std::memory_order_release);
    }
    return child;
  }

  static const Entry* Linked(const Entry& parent, std::string_view suffix) {
    const uint32_t near = std::min(parent.NearCount.load(std::memory_order_acquire), kNear);
    for (uint32_t i = 0; i < near; ++i) {
      if (Matches(parent.Near[i], suffix)) return parent.Near[i].Child;
    }
    for (const Link* link = parent.Far.load(std::memory_order_acquire); link; link = link->Next) {
      if (Matches(*link, suffix)) return link->Child;
    }
    return nullptr;
  }

  SortOrder Order() {
    if (!order_) {
      std::vector<uint32_t> places(byText_.size());
      uint32_t place = 0;
      // The map runs in byte order. If "b" was interned first and "a" second, the result is 1, 0.
      for (const auto& [text, entry] : byText_) places[entry->Id] = place++;
      order_ = std::make_shared<const std::vector<uint32_t>>(std::move(places));
    }
    return order_;
  }

 private:
  std::map<std::string_view, const Entry*> byText_;
  // A deque leaves its elements in place when it grows at the end, which the pointers and views
  // into these three rely on.
  std::deque<Entry> entries_;
  std::deque<Link> links_;
  std::deque<std::string> texts_;
  SortOrder order_;
};

FieldName FieldName::Intern(std::string_view text) {
  // The shared lock is released before the exclusive one is requested. Holding both would block
  // this thread on itself.
  if (const auto known = Find(text)) return *known;
  return FieldName(Table::Instance().Lock()->Intern(text));
}

std::optional<FieldName> FieldName::Find(std::string_view text) {
  const Entry* entry = Table::Instance().Read()->Find(text);
  return entry ? std::optional(FieldName(entry)) : std::nullopt;
}

FieldName FieldName::Empty() { return ""_field; }

FieldName FieldName::FarChild(std::string_view suffix) const {
  if (const Entry* known = Table::Linked(*entry_, suffix)) return FieldName(known);
  return FieldName(Table::Instance().Lock()->Adopt(*entry_, suffix));
}

// Takes the exclusive lock because Order may fill the cache.
FieldName::SortOrder FieldName::CurrentSortOrder() { return Table::Instance().Lock()->Order(); }

}  // namespace marrowgate::jzdata
