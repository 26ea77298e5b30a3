/*
 * Tells file kinds apart by looking for fixed markers in the text. Nothing is parsed or decrypted,
 * so a match does not prove that the content is whole.
 */
#include "xstore/file_kind.h"

#include "base/text.h"
#include "xstore/age/armor.h"
#include "xstore/age/header.h"
#include "xstore/sops/sops.h"

namespace marrowgate::xstore {

bool IsAgeEncrypted(std::string_view content) { return content.starts_with(age::kVersionLine); }

bool IsSopsEncrypted(std::string_view content) {
  // The key must start a line, so an indented sops key does not count.
  return (content.starts_with("sops:\n") || base::Contains(content, "\nsops:\n")) &&
         base::Contains(content, age::kArmorBegin) && base::Contains(content, age::kArmorEnd);
}

bool IsPlain(std::string_view content) {
  return !IsAgeEncrypted(content) && !IsSopsEncrypted(content) &&
         !base::Trim(content).starts_with(age::kArmorBegin) &&
         !base::Contains(content, sops::kValuePrefix);
}

}  // namespace marrowgate::xstore
