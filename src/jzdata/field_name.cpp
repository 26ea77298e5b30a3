#include "jzdata/field_name.h"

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
    if (const Entry* known = Find(text)) return known;
    base::Buffer key;
    base::AppendJsonString(key, text);
    key.Append(':');
    const std::string_view stored =
        texts_.emplace_back(fmt::format("{}{}{:{}}", text, key.View(), "", kKeyBlock));

    Entry& entry = entries_.emplace_back();
    entry.Id = static_cast<uint32_t>(byText_.size());
    entry.Text = stored.substr(0, text.size());
    entry.JsonKey = stored.substr(text.size(), key.Size());
    byText_.emplace(entry.Text, &entry);
    order_ = nullptr;
    return &entry;
  }

  // Two threads may both have missed the link; a second one is harmless.
  const Entry* Adopt(const Entry& parent, std::string_view suffix) {
    const Entry* child = Intern(fmt::format("{}.{}", parent.Text, suffix));
    links_.push_back({child->Text.substr(parent.Text.size() + 1), child, parent.Children});
    parent.Children.store(&links_.back(), std::memory_order_release);
    return child;
  }

  SortOrder Order() {
    if (!order_) {
      std::vector<uint32_t> places(byText_.size());
      uint32_t place = 0;
      for (const auto& [text, entry] : byText_) places[entry->Id] = place++;
      order_ = std::make_shared<const std::vector<uint32_t>>(std::move(places));
    }
    return order_;
  }

 private:
  std::map<std::string_view, const Entry*> byText_;
  std::deque<Entry> entries_;
  std::deque<Link> links_;
  std::deque<std::string> texts_;
  SortOrder order_;
};

FieldName FieldName::Intern(std::string_view text) {
  if (const auto known = Find(text)) return *known;
  return FieldName(Table::Instance().Lock()->Intern(text));
}

std::optional<FieldName> FieldName::Find(std::string_view text) {
  const Entry* entry = Table::Instance().Read()->Find(text);
  return entry ? std::optional(FieldName(entry)) : std::nullopt;
}

FieldName FieldName::Empty() { return ""_field; }

FieldName FieldName::AddChild(std::string_view suffix) const {
  return FieldName(Table::Instance().Lock()->Adopt(*entry_, suffix));
}

FieldName::SortOrder FieldName::CurrentSortOrder() { return Table::Instance().Lock()->Order(); }

}  // namespace marrowgate::jzdata
