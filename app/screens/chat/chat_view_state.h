// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/chat/burn_timers.h"
#include "screens/chat/chat_composer.h"
#include "screens/chat/chat_context.h"
#include "screens/chat/chat_history.h"
#include "screens/chat/chat_search.h"
#include "screens/chat/chat_uploads.h"
#include "screens/chat/media_saving.h"
#include "screens/chat/message_actions.h"
#include "screens/chat/picture_loader.h"
#include "screens/trust/key_change_guard.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// The state of one open conversation pane. The inputs are read once, when the
// view opens; a host that shows another conversation makes a new view. Closing
// (or destroying) it stops its timers and drops every result that comes later.
class ChatViewState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY inputsChanged)
    Q_PROPERTY(double peerId READ peerId WRITE setPeerId NOTIFY inputsChanged)
    Q_PROPERTY(QString peerPublicKey READ peerPublicKey WRITE setPeerPublicKey NOTIFY inputsChanged)
    Q_PROPERTY(bool isOwnDevice READ isOwnDevice WRITE setIsOwnDevice NOTIFY inputsChanged)
    // Empty: a chat with a friend.
    Q_PROPERTY(QString deviceId READ deviceId WRITE setDeviceId NOTIFY inputsChanged)
    // The view whose first frame starts the first load; without one it starts at once.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY inputsChanged)
    Q_PROPERTY(parlo::MessageListModel *messages READ messages CONSTANT)
    Q_PROPERTY(parlo::ChatHistory *history READ history CONSTANT)
    Q_PROPERTY(parlo::ChatComposer *composer READ composer CONSTANT)
    Q_PROPERTY(parlo::ChatUploads *uploads READ uploads CONSTANT)
    Q_PROPERTY(parlo::PictureLoader *pictures READ pictures CONSTANT)
    Q_PROPERTY(parlo::MediaSaving *saving READ saving CONSTANT)
    Q_PROPERTY(parlo::MessageActions *actions READ actions CONSTANT)
    Q_PROPERTY(parlo::BurnTimers *burns READ burns CONSTANT)
    Q_PROPERTY(parlo::KeyChangeGuard *keyGuard READ keyGuard CONSTANT)
    Q_PROPERTY(parlo::ChatSearch *search READ search CONSTANT)
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(bool peerOnline READ peerOnline NOTIFY peerOnlineChanged)

public:
    // What fills the space between the header and the input row.
    enum Body { Loading, List, Empty, LoadError };
    Q_ENUM(Body)

    explicit ChatViewState(QObject *parent = nullptr);
    ~ChatViewState() override;

    AppState *appState() const { return _ctx.app; }
    void setAppState(AppState *state);
    double peerId() const { return double(_ctx.peer.id); }
    void setPeerId(double id);
    QString peerPublicKey() const { return _ctx.peer.publicKey; }
    void setPeerPublicKey(const QString &key);
    bool isOwnDevice() const { return _ctx.peer.isOwnDevice; }
    void setIsOwnDevice(bool ownDevice);
    QString deviceId() const { return _ctx.peer.deviceId.value_or(QString()); }
    void setDeviceId(const QString &id);
    QQuickItem *view() const { return _view; }
    void setView(QQuickItem *view);

    MessageListModel *messages() { return &_ctx.messages; }
    ChatHistory *history() { return &_history; }
    ChatComposer *composer() { return &_composer; }
    ChatUploads *uploads() { return &_uploads; }
    PictureLoader *pictures() { return &_pictures; }
    MediaSaving *saving() { return &_saving; }
    // Where pictures and files are looked for and saved besides the user's own folders.
    void setMediaFolders(const MediaFolders &folders);
    MessageActions *actions() { return &_actions; }
    BurnTimers *burns() { return &_burns; }
    KeyChangeGuard *keyGuard() { return &_keyGuard; }
    ChatSearch *search() { return &_search; }
    Body body() const { return _body; }
    bool peerOnline() const { return _peerOnline; }

    void classBegin() override {}
    void componentComplete() override { open(); }

    void open();
    void close();
    Q_INVOKABLE void retry() { _history.load(); }
    // The reader has come near the oldest held message.
    Q_INVOKABLE void loadEarlier() { _history.loadEarlier(); }

signals:
    void inputsChanged();
    void bodyChanged();
    void peerOnlineChanged();
    // A short notice for the window's toast.
    void toast(const QString &message);

private:
    bool _settable() const;
    void _updateBody();
    void _updatePeerOnline();
    // A friend's conversation counts as on screen while its view is visible.
    void _showInOpenChats();

    ChatContext _ctx;
    KeyChangeGuard _keyGuard;
    ChatHistory _history;
    ChatComposer _composer;
    PictureLoader _pictures;
    MediaSaving _saving;
    ChatUploads _uploads;
    MessageActions _actions;
    BurnTimers _burns;
    ChatSearch _search;
    QPointer<QQuickItem> _view;
    Body _body = Loading;
    bool _peerOnline = false;
    std::optional<int> _openChatsHandle;
};

} // namespace parlo
