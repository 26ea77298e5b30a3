/*
 * Binds a UDP socket and serves it on one thread until stopped. Each datagram that is not empty is
 * counted and passed to the script, whose answers go back to the sender in order. The script runs
 * between receives, so a slow one delays later requests, which wait in the socket's buffer.
 */
#include "testkit/udp_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "base/thread.h"
#include "testkit/ports.h"
#include "testkit/results.h"

namespace marrowgate::testkit {

UdpResponder::UdpResponder(Script script)
    : UdpResponder("127.0.0.1", FreePort(), std::move(script)) {}

UdpResponder::UdpResponder(const std::string& ip, uint16_t port, Script script)
    : port_(port), socket_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  const int room = 4 << 20;
  setsockopt(socket_.Get(), SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  sockaddr_in address{AF_INET, htons(port_), {}};
  if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 ||
      bind(socket_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    Must<void>(Fail(Error::FromErrno("bind", fmt::format("a UDP responder on {}:{}", ip, port))));
  }
  // Started last, when the socket is bound and the members that Serve uses are ready.
  thread_ = base::StartThread("responder", [this, script = std::move(script)](
                                               std::stop_token stop) { Serve(stop, script); });
}

void UdpResponder::Serve(const std::stop_token& stop, const Script& script) {
  // Wakes a blocked recvfrom, which would otherwise keep the loop from seeing the stop request.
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
    // The request is a view into the buffer that the next datagram overwrites, so a script must
    // copy what it keeps.
    for (const base::Bytes& answer : script(std::span(buffer).first(size))) {
      sendto(socket_.Get(), answer.data(), answer.size(), 0, from, length);
    }
  }
}

}  // namespace marrowgate::testkit
