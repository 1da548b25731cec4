// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/home/chat_selection.h"
#include "screens/home/conversation_filter_model.h"
#include "screens/home/conversation_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppState;

// What the home screen decides: the layout for its width, the open conversation
// and the ways to open one (a row, a new friend, a picked own device, a friend
// from the drawer). The view pushes pages and shows toasts when asked to.
class HomeScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    // The screen; its first frame refreshes the lists once.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY wideChanged)
    Q_PROPERTY(parlo::ConversationListModel *conversations READ conversations CONSTANT)
    // The conversations the lists show: those matching the search field.
    Q_PROPERTY(parlo::ConversationFilterModel *shown READ shown CONSTANT)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool selectedIsSelf READ selectedIsSelf NOTIFY selectionChanged)
    // Changes only when another conversation opens: the embedded chat view lives as long as it.
    Q_PROPERTY(QString selectionKey READ selectionKey NOTIFY selectionKeyChanged)

public:
    // The narrowest width that has the sidebar.
    static constexpr qreal wideFrom = 700;

    explicit HomeScreenState(QObject *parent = nullptr);

    AppState *appState() const { return _appState; }
    void setAppState(AppState *state);
    QQuickItem *view() const { return _view; }
    void setView(QQuickItem *view);
    qreal width() const { return _width; }
    void setWidth(qreal width);
    bool wide() const { return _width >= wideFrom; }
    ConversationListModel *conversations() { return &_conversations; }
    ConversationFilterModel *shown() { return &_shown; }

    const ChatSelection &selection() const { return _selection; }
    bool hasSelection() const { return _selection.peerId.has_value(); }
    bool selectedIsSelf() const { return _selection.isSelf; }
    QString selectionKey() const { return _selection.key(); }
    // The open conversation as the chat view's inputs: peerId, peerName,
    // peerPublicKey, isOwnDevice, deviceId ("" for none).
    Q_INVOKABLE QVariantMap chatInputs() const;

    // A tapped row of `shown`: opened beside the list when wide, as a page when compact.
    Q_INVOKABLE void activate(int row);
    // Opens the first conversation with that user name (any letter case), if there is one.
    Q_INVOKABLE void selectByUsername(const QString &name);
    // The text of the add-friend dialog.
    Q_INVOKABLE void addFriend(const QString &text);
    // Asks for the device picker, titled with this device's name.
    Q_INVOKABLE void openMyDevices();
    // The record the device picker gave ("deviceId", "deviceName").
    Q_INVOKABLE void devicePicked(const QVariantMap &record);
    // A friend chosen in the drawer's friend list.
    Q_INVOKABLE void openFriendChat(qint64 friendId);
    // A conversation asked for from outside the screen (a clicked notification), unless it is on screen.
    void openPeer(qint64 peerId);
    Q_INVOKABLE void refresh();
    // The top full-page chat was closed.
    Q_INVOKABLE void chatPageClosed();

signals:
    void appStateChanged();
    void viewChanged();
    void widthChanged();
    void wideChanged();
    void selectionChanged();
    void selectionKeyChanged();
    void toast(const QString &message);
    // Push the full-page chat; when `refreshWhenClosed`, refresh once it is closed.
    void chatPageRequested(double peerId, const QString &peerName, const QString &peerPublicKey,
                           bool isOwnDevice, const QString &deviceId, bool refreshWhenClosed);
    void devicePickerRequested(const QString &deviceName);
    // The window became wide: close the full-page chats, the top one is now the selection.
    void chatPagesCloseRequested();

private:
    void _select(const Conversation &conversation);
    void _setSelection(ChatSelection selection);
    void _openChatPage(const Conversation &conversation);
    // In the wide layout the selection, in the compact one a page.
    void _open(ChatSelection chat, bool refreshWhenClosed);
    QString _pubOf(const Conversation &conversation) const;
    QString _ownPublicKey() const;
    QCoro::Task<> _addFriend(QString name);
    void _movePageBeside();

    QPointer<AppState> _appState;
    QPointer<QQuickItem> _view;
    bool _refreshScheduled = false;
    qreal _width = 0;
    ConversationListModel _conversations;
    ConversationFilterModel _shown;
    ChatSelection _selection;
    // The full-page chats pushed and not yet closed, the top one last.
    QList<ChatSelection> _pages;
};

} // namespace parlo
