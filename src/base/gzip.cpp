/*
 * Packs and unpacks gzip data in memory with zlib, moving input and output in chunks of at most 64
 * KiB. Both loops call `Feed` before each step and append what the step produced; unpacking also
 * enforces a size limit and continues across concatenated members.
 */
#include "base/gzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "base/bytes.h"

namespace marrowgate::base {
namespace {

// Adding 16 to the window bits makes zlib use the gzip format instead of its own.
constexpr int kGzipWindowBits = MAX_WBITS + 16;
constexpr size_t kChunkSize = 64 * 1024;

void Feed(z_stream& stream, std::string_view& rest) {
  // Unread input must be used up before the pointer moves on.
  if (stream.avail_in > 0) return;
  stream.next_in = AsBytes(rest).data();
  stream.avail_in = static_cast<uInt>(std::min(rest.size(), kChunkSize));
  rest.remove_prefix(stream.avail_in);
}

}  // namespace

std::string Gzip(std::string_view data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
  std::string packed;
  for (int status = Z_OK; status != Z_STREAM_END;) {
    Feed(stream, data);
    uint8_t chunk[kChunkSize];
    stream.next_out = chunk;
    stream.avail_out = kChunkSize;
    // `data` is empty as soon as its last chunk is in the stream, so that chunk is already
    // compressed with `Z_FINISH`.
    status = deflate(&stream, data.empty() ? Z_FINISH : Z_NO_FLUSH);
    packed += AsText({chunk, stream.next_out});
  }
  deflateEnd(&stream);
  return packed;
}

Result<std::string> Gunzip(std::string_view packed, size_t maxSize, EarlyEnd earlyEnd) {
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) throw std::bad_alloc();
  const std::unique_ptr<z_stream, decltype(&inflateEnd)> cleanUp(&stream, inflateEnd);
  gz_header firstHeader{};
  inflateGetHeader(&stream, &firstHeader);

  std::string data;
  while (true) {
    Feed(stream, packed);
    uint8_t chunk[kChunkSize];
    stream.next_out = chunk;
    stream.avail_out = kChunkSize;
    const int status = inflate(&stream, Z_NO_FLUSH);
    data += AsText({chunk, stream.next_out});
    // Checking after each chunk keeps the excess held in memory to one chunk at most.
    if (data.size() > maxSize) return Fail("gzip: larger than {} bytes", maxSize);
    if (status == Z_STREAM_END) {
      if (stream.avail_in == 0 && packed.empty()) return data;
      // Input remains, so another member must follow; the reset keeps the unread bytes.
      inflateReset(&stream);
    } else if (status == Z_BUF_ERROR) {
      // The output chunk was fresh, so a lack of progress means that the input has run out.
      if (earlyEnd == EarlyEnd::Accept && firstHeader.done == 1) return data;
      return Fail("gzip: unexpected EOF");
    } else if (status != Z_OK) {
      return Fail("gzip: {}", stream.msg ? stream.msg : zError(status));
    }
  }
}

}  // namespace marrowgate::base
