#pragma once

#include <string_view>

#include "base/bytes.h"

namespace marrowgate::translate {

/// The text in a DisplayString: without the NULs at both ends, and then without the spaces.
inline std::string_view NvtAscii(base::ByteView bytes) {
  std::string_view text = base::AsText(bytes);
  for (const char padding : {'\0', ' '}) {
    while (text.starts_with(padding)) text.remove_prefix(1);
    while (text.ends_with(padding)) text.remove_suffix(1);
  }
  return text;
}

}  // namespace marrowgate::translate
