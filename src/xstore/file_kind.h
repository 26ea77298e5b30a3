#pragma once

#include <string_view>

// What a file is, told by its content alone.
namespace marrowgate::xstore {

/// The binary age format.
bool IsAgeEncrypted(std::string_view content);

/// A SOPS document in YAML with an age recipient.
bool IsSopsEncrypted(std::string_view content);

/// Neither of those, nor armoured age, nor any other SOPS document or what is left of one.
bool IsPlain(std::string_view content);

}  // namespace marrowgate::xstore
