#include "testkit/udp_responder.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "base/thread.h"
#include "testkit/ports.h"
#include "testkit/results.h"

namespace marrowgate::testkit {

UdpResponder::UdpResponder(Script script)
    : port_(FreePort()), socket_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  const int room = 4 << 20;
  setsockopt(socket_.Get(), SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  const sockaddr_in address{AF_INET, htons(port_), {htonl(INADDR_LOOPBACK)}};
  if (bind(socket_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    Must<void>(Fail(Error::FromErrno("bind", "a UDP responder")));
  }
  thread_ = base::StartThread("responder", [this, script = std::move(script)](
                                               std::stop_token stop) { Serve(stop, script); });
}

void UdpResponder::Serve(const std::stop_token& stop, const Script& script) {
  const std::stop_callback interrupt(stop, [this] { shutdown(socket_.Get(), SHUT_RD); });
  base::Bytes buffer(65536);
  while (!stop.stop_requested()) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    auto* const from = reinterpret_cast<sockaddr*>(&peer);
    const ssize_t size = recvfrom(socket_.Get(), buffer.data(), buffer.size(), 0, from, &length);
    if (size <= 0) continue;
    ++requests_;
    if (!script) continue;
    for (const base::Bytes& answer : script(std::span(buffer).first(size))) {
      sendto(socket_.Get(), answer.data(), answer.size(), 0, from, length);
    }
  }
}

}  // namespace marrowgate::testkit
