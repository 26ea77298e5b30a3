// Links: icmputils
// An input is a datagram off a raw ICMP socket, read as IPv4 and as IPv6.
#include <netinet/icmp6.h>
#include <netinet/ip_icmp.h>

#include <cstdlib>

#include "base/bytes.h"
#include "inputs/snmpinput/icmputils/pinger.h"

namespace marrowgate::icmputils {
namespace {

// A reply is the IPv4 header, if any, then the 16 bytes of the echo, whose last 8 are the payload.
// The same message sent as a request is never taken for its own reply.
void Check(base::ByteView datagram, bool v4) {
  const std::optional<uint64_t> payload = ParseEchoReply(datagram, v4);
  if (!payload) return;
  const size_t echo = v4 ? (datagram[0] & 0x0f) * 4 : 0;
  if (datagram.size() != echo + 16) std::abort();
  if (*payload != base::BigBytesToUint64(datagram.last(8))) std::abort();
  base::Bytes request(datagram.begin(), datagram.end());
  request[echo] = v4 ? ICMP_ECHO : ICMP6_ECHO_REQUEST;
  if (ParseEchoReply(request, v4)) std::abort();
}

}  // namespace
}  // namespace marrowgate::icmputils

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  marrowgate::icmputils::Check({data, size}, true);
  marrowgate::icmputils::Check({data, size}, false);
  return 0;
}
