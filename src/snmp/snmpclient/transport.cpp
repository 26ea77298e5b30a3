/*
 * Creates the dispatcher that clients share, and closes it on request or at the latest on
 * destruction.
 */
#include "snmp/snmpclient/transport.h"

#include "snmp/snmpclient/dispatcher.h"

namespace marrowgate::snmpclient {

Transport::Transport(asio::io_context& loop) : dispatcher_(std::make_shared<Dispatcher>(loop)) {}

Transport::~Transport() { Close(); }

void Transport::Close() { dispatcher_->Close(); }

}  // namespace marrowgate::snmpclient
