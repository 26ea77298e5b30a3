#pragma once

#include <string>
#include <string_view>

namespace marrowgate::base {

std::string Gzip(std::string_view data);

}  // namespace marrowgate::base
