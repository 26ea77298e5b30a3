#include "base/gzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <new>

#include "base/bytes.h"

namespace marrowgate::base {
namespace {

constexpr int kGzipWindowBits = MAX_WBITS + 16;
constexpr size_t kChunkSize = 64 * 1024;

}  // namespace

std::string Gzip(std::string_view data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
  std::string packed;
  for (int status = Z_OK; status != Z_STREAM_END;) {
    if (stream.avail_in == 0) {
      stream.next_in = AsBytes(data).data();
      stream.avail_in = static_cast<uInt>(std::min(data.size(), kChunkSize));
      data.remove_prefix(stream.avail_in);
    }
    uint8_t chunk[kChunkSize];
    stream.next_out = chunk;
    stream.avail_out = kChunkSize;
    status = deflate(&stream, data.empty() ? Z_FINISH : Z_NO_FLUSH);
    packed += AsText({chunk, stream.next_out});
  }
  deflateEnd(&stream);
  return packed;
}

}  // namespace marrowgate::base
