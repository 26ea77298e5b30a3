#pragma once

#include <span>
#include <string_view>

namespace marrowgate::base {

/// A data file compiled into the program by `marrowgate_embed`, which lists them sorted by name.
struct EmbeddedFile {
  std::string_view Name;
  std::string_view Content;
};

}  // namespace marrowgate::base
