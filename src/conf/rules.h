#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "conf/setting.h"

namespace marrowgate::conf {

/// A rule as it is written in a row: "min=2" has the name "min" and the parameter "2".
struct Rule {
  std::string_view Name;
  std::string_view Parameter;
};

/// The first of a row's rules that its value breaks. Rules name other rows of `siblings` by member.
///
///   required                  not zero, false or empty
///   required_if=F V [F V..]   required if every F has its V
///   required_with=F [F..]     required if any F is not zero
///   omitempty                 an empty value passes the rules after this one
///   min=N, oneof=A B ''       at least N (a text: N characters); one of the words
///   ip, ip_if_set, dir_if_set, file_if_set, dir_required_if=F V, file_required_if=F V,
///   not_empty, multi_port, valid_record_types, valid_firehose_format
std::optional<Rule> FirstViolation(const Setting& row, std::span<const Setting> siblings);

}  // namespace marrowgate::conf
