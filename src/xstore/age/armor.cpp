/*
 * Decodes an armored file line by line, ignoring white space around the whole text and a carriage
 * return at each line end.
 */
#include "xstore/age/armor.h"

#include "base/text.h"
#include "xstore/age/header.h"

namespace marrowgate::age {

Result<std::string> Dearmor(std::string_view text) {
  constexpr size_t kBytesPerLine = 48;
  std::vector<std::string_view> lines = base::Split(base::Trim(text), '\n');
  for (std::string_view& line : lines) line.remove_suffix(line.ends_with('\r'));
  if (lines.front() != kArmorBegin) return Fail("invalid armor: no begin line");
  if (lines.back() != kArmorEnd) return Fail("invalid armor: no end line");

  std::string file;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string bytes = DecodeCanonical(lines[i], base::Padding::Required).value_or("");
    // Every body line but the last must hold exactly 48 bytes, and the last 1 to 48. Undecodable
    // lines count as empty and so fail too.
    const size_t least = i + 2 == lines.size() ? 1 : kBytesPerLine;
    if (bytes.size() < least || bytes.size() > kBytesPerLine)
      return Fail("invalid armor: line {} is malformed", i + 1);
    file += bytes;
  }
  return file;
}

}  // namespace marrowgate::age
