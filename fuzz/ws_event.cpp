// An event frame from the server as the real-time link takes it: the frame
// split into type and data as the WebSocket client does, then the link's
// handling and the chat peer that a conversation event names.

#include "state/realtime_link.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_ws_event";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static parlo::RealtimeLink link(QUrl(QStringLiteral("ws://127.0.0.1:1")));

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto frame = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!frame.is_object())
        return 0;
    const auto type = frame.find("type");
    if (type == frame.end() || !type->is_string())
        return 0;
    const auto found = frame.find("data");
    const nlohmann::json event = found != frame.end() ? *found : nlohmann::json();
    link._onWsEvent(QString::fromStdString(type->get<std::string>()), event);
    parlo::RealtimeLink::chatPeer(event, 1);
    parlo::RealtimeLink::chatPeer(event, std::nullopt);
    return 0;
}
