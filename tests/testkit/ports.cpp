/*
 * Finds a port by trying random numbers until a reservation by name and trial binds for TCP and
 * UDP on all local addresses succeed together.
 */
#include "testkit/ports.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <random>

#include "base/file_descriptor.h"

namespace marrowgate::testkit {
namespace {

template <typename Address>
base::FileDescriptor Bind(int family, int type, const Address& address) {
  base::FileDescriptor fd(socket(family, type | SOCK_CLOEXEC, 0));
  if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
  return fd;
}

}  // namespace

uint16_t FreePort() {
  for (std::random_device random;;) {
    // The range is 20000 to 31999, as the remainder is at most 11999.
    const auto port = static_cast<uint16_t>(20000 + random() % 12000);
    // An abstract socket name is a lock that ends with its process.
    sockaddr_un name{.sun_family = AF_UNIX};
    // The first byte stays zero, which is how Linux marks an abstract name.
    fmt::format_to(name.sun_path + 1, "marrowgate-test-port-{}", port);
    base::FileDescriptor reservation = Bind(AF_UNIX, SOCK_DGRAM, name);
    const sockaddr_in any{.sin_family = AF_INET, .sin_port = htons(port)};
    if (reservation && Bind(AF_INET, SOCK_STREAM, any) && Bind(AF_INET, SOCK_DGRAM, any)) {
      reservation.Release();
      return port;
    }
  }
}

}  // namespace marrowgate::testkit
