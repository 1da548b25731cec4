// SPDX-License-Identifier: GPL-3.0-or-later
// An event frame from the server as the real-time link takes it: the frame
// read by the WebSocket client, then the link's handling and the chat peer
// that a conversation event names.

#include "network/ws_client.h"
#include "state/realtime_link.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_ws_event";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static parlo::RealtimeLink link(QUrl(QStringLiteral("ws://127.0.0.1:1")));

    const std::optional<parlo::WsEvent> event =
        parlo::parseWsEvent(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!event)
        return 0;
    link._onWsEvent(event->type, event->data);
    parlo::RealtimeLink::chatPeer(event->data, 1);
    parlo::RealtimeLink::chatPeer(event->data, std::nullopt);
    return 0;
}
