// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/download_sink.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QNetworkReply;

namespace parlo {

// Takes a reply's body as it arrives, into a buffer or a sink, so the transport holds
// no second copy of it. A body announced or grown beyond `maxBytes`, more than the
// request can legitimately bring, aborts the reply before it is allocated.
class ReplyBody final : public QObject {
    Q_OBJECT
public:
    ReplyBody(QNetworkReply *reply, qint64 maxBytes, QPointer<DownloadSink> sink);

    bool tooLarge() const { return _tooLarge; }
    // Once the reply has ended well: the rest of the body; the buffered body, without a sink.
    QByteArray finish();

private:
    void _checkAnnounced();
    void _read(bool all);
    void _startSink();
    bool _count(qint64 bytes);
    void _stop();

    QNetworkReply *_reply;
    qint64 _maxBytes;
    QPointer<DownloadSink> _sink;
    QByteArray _buffer;
    qint64 _received = 0;
    bool _sinkStarted = false;
    bool _tooLarge = false;
};

} // namespace parlo
