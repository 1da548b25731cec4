// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/chat/chat_context.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>

namespace parlo {

class MessagingService;

// The history of an open chat: loads it, merges each page into the rows,
// decrypts the texts, reloads on chat events and probes for newer messages.
class ChatHistory : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // Until the first load has ended, whether it succeeded or failed.
    Q_PROPERTY(bool initialLoading READ initialLoading NOTIFY initialLoadingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The last failed load's message; empty once a load succeeds.
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
    // A page before the oldest held message is on its way.
    Q_PROPERTY(bool loadingEarlier READ loadingEarlier NOTIFY loadingEarlierChanged)
    // Nothing is older than the oldest held message, or the server does not say.
    Q_PROPERTY(bool atBeginning READ atBeginning NOTIFY atBeginningChanged)

public:
    static constexpr int pageSize = 100;
    static constexpr int decryptBatch = 8;
    static constexpr std::chrono::milliseconds reloadDelay{250};
    static constexpr std::chrono::seconds probeInterval{8};

    explicit ChatHistory(ChatContext &context, QObject *parent = nullptr);

    bool initialLoading() const { return _initialLoading; }
    bool loading() const { return _loading; }
    QString loadError() const { return _loadError; }
    bool loadingEarlier() const { return _loadingEarlier; }
    bool atBeginning() const { return _atBeginning; }

    // Starts listening to chat events and probing for newer messages.
    void open();
    void close();

    // One load at a time: asked for during a load, exactly one more follows it.
    QCoro::Task<> load();
    // Loads the page before the oldest held message, once the first load has ended;
    // asked for while one is on its way or at the beginning, it does nothing.
    QCoro::Task<> loadEarlier();
    // Loads when the server's newest message is not the newest one held.
    QCoro::Task<> syncIfNewer();
    // Decrypts again the texts that failed: the peer's key they were tried with was stale.
    QCoro::Task<> retryFailed();

signals:
    void initialLoadingChanged();
    void loadingChanged();
    void loadErrorChanged();
    void loadingEarlierChanged();
    void atBeginningChanged();
    // A load has merged a page into the rows.
    void loaded();

private:
    void _onChatEvent(qint64 peerId);
    // Coalesces a burst of events into one load after the last of them.
    void _scheduleReload();
    QCoro::Task<> _decryptAll();
    QCoro::Task<> _decrypt(QList<Message> pending);
    void _applyPage(QList<Message> page);
    void _setLoading(bool loading);
    void _setInitialLoading(bool initialLoading);
    void _setLoadError(const QString &error);
    void _setLoadingEarlier(bool loading);
    void _setAtBeginning(bool atBeginning);
    const MessagingService *_messaging() const;
    static bool _gone(const QPointer<ChatHistory> &self) { return !self || !self->_ctx.open; }

    ChatContext &_ctx;
    QTimer _syncTimer;
    QTimer _reloadTimer;
    QMetaObject::Connection _events;
    bool _initialLoading = true;
    bool _loading = false;
    bool _reloadPending = false;
    bool _loadingEarlier = false;
    bool _atBeginning = false;
    QString _loadError;
};

} // namespace parlo
