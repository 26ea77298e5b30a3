#include "enrich/hostname/resolver.h"

#include <ares.h>
#include <netdb.h>
#include <poll.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace marrowgate::hostname {
namespace {

using Channel = std::unique_ptr<ares_channeldata, decltype(&ares_destroy)>;

struct Lookup {
  bool Done = false;
  std::optional<std::string> Name;
};

int WholeMillis(base::Duration duration) {
  const int64_t millis = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
  return static_cast<int>(std::clamp<int64_t>(millis, 0, 3'600'000));
}

// A channel serves one thread only, and is cheap beside the exchange; so each lookup has its own,
// and follows changes of the system's configuration too.
Channel Open(const std::string& nameserver, base::Duration timeout) {
  char dnsOnly[] = "b";
  ares_options options{};
  options.timeout = WholeMillis(timeout / 3);  // doubled for each retry
  options.tries = 3;
  options.lookups = dnsOnly;
  const int mask =
      ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES | (nameserver.empty() ? 0 : ARES_OPT_LOOKUPS);

  ares_channel opened = nullptr;
  if (ares_init_options(&opened, &options, mask) != ARES_SUCCESS) return {nullptr, ares_destroy};
  Channel channel(opened, ares_destroy);
  const std::string server = base::JoinHostPort(nameserver, 53);
  if (!nameserver.empty() && ares_set_servers_ports_csv(opened, server.c_str()) != ARES_SUCCESS) {
    channel.reset();
  }
  return channel;
}

// From the hosts file the first name is `h_name`. From DNS that is the last one, and the aliases
// list them all.
std::string FirstName(const hostent& host) {
  for (char** alias = host.h_aliases; alias && *alias; ++alias) {
    if (std::string_view(*alias) == host.h_name) return host.h_aliases[0];
  }
  return host.h_name;
}

void OnAnswer(void* argument, int status, int /*timeouts*/, hostent* host) {
  Lookup& lookup = *static_cast<Lookup*>(argument);
  lookup.Done = true;
  if (status == ARES_SUCCESS && host && host->h_name) lookup.Name = FirstName(*host);
}

std::vector<pollfd> SocketsOf(ares_channel channel) {
  ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
  const auto wishes = static_cast<unsigned>(ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM));
  std::vector<pollfd> watched;
  for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
    const int events =
        (wishes >> i & 1 ? POLLIN : 0) | (wishes >> (i + ARES_GETSOCK_MAXNUM) & 1 ? POLLOUT : 0);
    if (events != 0) watched.push_back({sockets[i], static_cast<short>(events), 0});
  }
  return watched;
}

// Waits for a socket or for the next retry, but not past the deadline.
void Step(ares_channel channel, base::Instant deadline) {
  base::Duration limit = deadline - base::Clock::now();
  timeval storage{};
  if (const timeval* retry = ares_timeout(channel, nullptr, &storage)) {
    limit =
        std::min(limit, base::Seconds(retry->tv_sec) + std::chrono::microseconds(retry->tv_usec));
  }
  std::vector<pollfd> sockets = SocketsOf(channel);
  const int ready = poll(sockets.data(), sockets.size(), WholeMillis(limit));
  if (base::Clock::now() >= deadline) return;
  if (ready <= 0) return ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
  for (const pollfd& socket : sockets) {
    ares_process_fd(channel, socket.revents & ~POLLOUT ? socket.fd : ARES_SOCKET_BAD,
                    socket.revents & POLLOUT ? socket.fd : ARES_SOCKET_BAD);
  }
}

}  // namespace

std::optional<std::string> LookupAddr(const base::IPAddress& address, const std::string& nameserver,
                                      base::Duration timeout) {
  if (timeout <= base::Duration::zero()) return {};
  const base::Instant deadline = base::Clock::now() + timeout;
  Lookup lookup;  // outlives the channel, whose end calls back
  const Channel channel = Open(nameserver, timeout);
  if (!channel) return {};

  const base::IPAddress plain = address.Unmapped();
  ares_gethostbyaddr(channel.get(), plain.Bytes().data(), static_cast<int>(plain.Bytes().size()),
                     plain.Is4() ? AF_INET : AF_INET6, OnAnswer, &lookup);
  while (!lookup.Done && base::Clock::now() < deadline) Step(channel.get(), deadline);
  return lookup.Name;
}

}  // namespace marrowgate::hostname
