/*
 * Encrypts and decrypts whole files held in memory. A random file key is wrapped into the header
 * for the recipient; from it come one key for the header's MAC and, with a random nonce, another
 * for the payload. Unlock checks the header before it hands out a payload key, and Read then opens
 * the chunks in order.
 */
#include "xstore/age/age.h"

#include "xstore/ciphers/ciphers.h"

namespace marrowgate::age {
namespace {

constexpr size_t kNonceSize = 16;
constexpr size_t kChunkSize = 64 * 1024;
constexpr auto kAead = ciphers::Aead::ChaCha20Poly1305;

std::string HeaderMac(std::string_view fileKey, std::string_view header) {
  return ciphers::HmacSha256(ciphers::DeriveKey(fileKey, "", "header"), header);
}

std::string PayloadKey(std::string_view fileKey, std::string_view nonce) {
  return ciphers::DeriveKey(fileKey, nonce, "payload");
}

// An 11-byte counter and a mark on the last chunk, so that none can be moved or cut off.
std::string ChunkNonce(uint64_t index, bool last) {
  std::string nonce(12, 0);
  // The counter is big-endian and ends at byte 10: index 258 puts 1 in byte 9 and 2 in byte 10.
  // Byte 11 is left for the mark.
  for (size_t at = 10; index > 0; index >>= 8) nonce[at--] = static_cast<char>(index);
  nonce.back() = last;
  return nonce;
}

std::string_view TakeChunk(std::string_view& rest, size_t size) {
  const std::string_view chunk = rest.substr(0, size);
  rest.remove_prefix(chunk.size());
  return chunk;
}

}  // namespace

Result<std::string> Encrypt(std::string_view plain, const AnyRecipient& recipient) {
  const std::string fileKey = ciphers::RandomBytes(kFileKeySize);
  ASSIGN_OR_RETURN(const Stanza stanza,
                   std::visit([&](const auto& key) { return key.WrapKey(fileKey); }, recipient));
  const std::string header = FormatHeader(stanza);
  const std::string nonce = ciphers::RandomBytes(kNonceSize);
  // The MAC covers the header up to and including its "---", but not the space that follows.
  std::string file = header + ' ' + EncodeUnpadded(HeaderMac(fileKey, header)) + '\n' + nonce;

  const std::string key = PayloadKey(fileKey, nonce);
  // Empty text still gets one sealed chunk. Since TakeChunk shortens `plain` before the mark is
  // computed, exactly 65536 bytes make a single, last chunk.
  for (uint64_t index = 0; index == 0 || !plain.empty(); ++index) {
    const std::string_view chunk = TakeChunk(plain, kChunkSize);
    file += ciphers::Seal(kAead, key, ChunkNonce(index, plain.empty()), chunk);
  }
  return file;
}

Result<Payload> Unlock(std::string_view file, const AnyIdentity& identity) {
  ASSIGN_OR_RETURN(const Header header, ParseHeader(file), "invalid header");
  const auto unwrap = [&](const auto& key) { return key.UnwrapKey(header.Stanzas); };
  ASSIGN_OR_RETURN(const auto fileKey, std::visit(unwrap, identity), "invalid header");
  if (!fileKey) return Fail("no identity matched any of the recipients");
  // Until this matches, nothing in the header but the unwrapped key has been authenticated.
  if (!ciphers::EqualInConstantTime(HeaderMac(*fileKey, header.Signed), header.Mac))
    return Fail("bad header MAC");
  if (header.Rest.size() < kNonceSize) return Fail("invalid header: no nonce follows it");
  return Payload{PayloadKey(*fileKey, header.Rest.substr(0, kNonceSize)),
                 header.Rest.substr(kNonceSize)};
}

Result<std::string> Payload::Read() const {
  std::string plain;
  std::string_view rest = Chunks;
  for (uint64_t index = 0; index == 0 || !rest.empty(); ++index) {
    const std::string_view sealed = TakeChunk(rest, kChunkSize + ciphers::kTagSize);
    const auto chunk = ciphers::Open(kAead, Key, ChunkNonce(index, rest.empty()), sealed);
    // An empty chunk is allowed just as the whole payload. After a full chunk it would give the
    // same text a second valid form.
    if (!chunk || (chunk->empty() && index > 0))
      return Fail("damaged payload: the file was cut or changed in chunk {}", index + 1);
    plain += *chunk;
  }
  return plain;
}

Result<std::string> Decrypt(std::string_view file, const AnyIdentity& identity) {
  ASSIGN_OR_RETURN(const Payload payload, Unlock(file, identity));
  return payload.Read();
}

}  // namespace marrowgate::age
