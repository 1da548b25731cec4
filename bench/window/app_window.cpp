// SPDX-License-Identifier: GPL-3.0-or-later
// The app as parlo_app starts it — the root `ParloApp` of the module "Parlo" loaded
// from data/ beside the executable — with its state kept in a profile folder of the
// bench's choosing and pointed at the bench's server.
//
//   parlo-bench-app startup
//       signed out; reports its first frame and quits
//   parlo-bench-app idle-rss --server URL --profile DIR --peer NAME --rows N
//       signed in from the stored session; opens the chat with NAME once the list has N
//       rows, waits for its history to be decrypted and drawn, then reports "rss KIB"
//   parlo-bench-app open-chat --server URL --profile DIR --peer-id ID --peer-key KEY
//       "ours MS" for a chat view from creation to every message decrypted and drawn,
//       "decrypted MS" for the same view up to the start of the first frame with every
//       text decrypted,
//       "reference MS" for fetching and decrypting the same history with no view,
//       "floor MS" for a window without a view that waits for a frame, fetches and
//       decrypts, and waits for the frame after: the order a view must follow, at no
//       cost of its own; taking turns for a few rounds
//   parlo-bench-app send-file --server URL --profile DIR --peer-id ID --peer-key KEY --file PATH
//       "ours MS" for a chat view's send of the file until its message is posted,
//       "reference MS" for curl posting the same file to the same endpoint, taking turns;
//       "idle KIB" and "peak KIB", the resident size before and at most during a send
//   parlo-bench-app open-pictures --server URL --profile DIR --peer-id ID --peer-key KEY
//       "ours MS" for a chat view from creation to every picture tile drawn, "reference MS"
//       for downloading, decrypting and decoding the same pictures with no view
//   parlo-bench-app scroll-chat --server URL --profile DIR --peer-id ID --peer-key KEY --rows N
//       the chat's newest page repeated to N messages and moved from the newest to the
//       oldest a fifth of the window each frame: "ours MS", the 95th percentile of the
//       frame times, and "reference MS", the same over a bare ListView of the same texts
//   parlo-bench-app open-home --server URL --profile DIR --rows N
//       "ours MS" for the home screen from creation to its first frame with N rows listed,
//       "reference MS" for a bare ListView of the same names

#include "app_state_provider.h"
#include "chat_window.h"
#include "launch.h"
#include "list_runs.h"
#include "media_runs.h"
#include "screens/chat/chat_view_state.h"
#include "window_probe.h"

#include <QAbstractItemModel>
#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace parlo;
using bench::waitForFrame;
using bench::waitUntil;

template <typename T> T *findByType(QObject *root, const char *className)
{
    for (QObject *child : root->findChildren<QObject *>()) {
        if (qstrcmp(child->metaObject()->className(), className) == 0)
            return static_cast<T *>(child);
    }
    return nullptr;
}

// The state of the chat view shown in the window; views made by a repeater are
// found through the item tree, not the object tree.
ChatViewState *shownChat(QQuickItem *item)
{
    if (auto *chat = item->property("chatState").value<ChatViewState *>())
        return chat;
    for (QQuickItem *child : item->childItems()) {
        if (ChatViewState *chat = shownChat(child))
            return chat;
    }
    return nullptr;
}

// Every row of the chat is a message whose text, if it has one, is decrypted.
bool historyShown(ChatViewState *chat, int messages)
{
    MessageListModel *rows = chat->messages();
    if (rows->rowCount() < messages)
        return false;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex index = rows->index(row);
        if (index.data(MessageListModel::TypeRole).toString() == QLatin1String("text") &&
            !rows->isDecrypted(index.data(MessageListModel::MessageIdRole).toLongLong()))
            return false;
    }
    return true;
}

int idleRss(QQuickWindow *window, const QString &peer, int rows)
{
    QObject *home = nullptr;
    const auto listed = [&] {
        home = findByType<QObject>(window, "parlo::HomeScreenState");
        const auto *model = home ? home->property("conversations").value<QAbstractItemModel *>() : nullptr;
        return model && model->rowCount() >= rows;
    };
    if (!waitUntil(listed)) {
        std::fprintf(stderr, "parlo-bench-app: the conversation list did not fill\n");
        return 1;
    }
    QMetaObject::invokeMethod(home, "selectByUsername", Q_ARG(QString, peer));
    ChatViewState *chat = nullptr;
    const auto shown = [&] {
        chat = shownChat(window->contentItem());
        return chat && historyShown(chat, ChatHistory::pageSize);
    };
    if (!waitUntil(shown)) {
        std::fprintf(stderr, "parlo-bench-app: the chat did not show its history (%d rows)\n",
                     chat ? chat->messages()->rowCount() : -1);
        return 1;
    }
    waitForFrame(window);
    // Let the entry animations end and the caches settle, as a user reading would.
    waitUntil([] { return false; }, 3000);
    std::printf("rss %lld\n", bench::residentKib());
    return 0;
}

QCoro::Task<> fetchAndDecrypt(const MessagingService *messaging, qint64 peerId, QString peerKey,
                              std::optional<QString> deviceId)
{
    const QList<Message> page = co_await messaging->getHistory(peerId, std::nullopt, deviceId);
    for (const Message &message : page) {
        try {
            co_await messaging->decryptText(message, peerKey);
        } catch (const std::exception &) {
        }
    }
}

int openChat(QQmlEngine &engine, qint64 peerId, const QString &peerKey)
{
    std::unique_ptr<QObject> holder;
    AppState *state = bench::restoredState(engine, holder);
    if (!state)
        return 1;
    QQuickWindow window;
    window.resize(runner::windowSize);
    window.show();
    waitForFrame(&window);
    constexpr int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            QElapsedTimer clock;
            clock.start();
            const int kind = (round + turn) % 3;
            if (kind == 0) {
                const bench::OpenedChat opened = bench::openChatView(engine, window, peerId, peerKey);
                ChatViewState *chat = opened.state;
                if (!chat)
                    return 1;
                // Drawn: the first frame that began with the whole history decrypted.
                double decryptedMs = 0;
                double drawnMs = 0;
                const QMetaObject::Connection began =
                    QObject::connect(&window, &QQuickWindow::afterAnimating, [&] {
                        if (decryptedMs == 0 && historyShown(chat, ChatHistory::pageSize))
                            decryptedMs = double(clock.nsecsElapsed()) / 1e6;
                    });
                const QMetaObject::Connection swapped =
                    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
                        if (decryptedMs > 0 && drawnMs == 0)
                            drawnMs = double(clock.nsecsElapsed()) / 1e6;
                    });
                const bool drawn = waitUntil([&drawnMs] { return drawnMs > 0; });
                QObject::disconnect(began);
                QObject::disconnect(swapped);
                if (!drawn)
                    return 1;
                std::printf("decrypted %.3f\n", decryptedMs);
                std::printf("ours %.3f\n", drawnMs);
            } else if (kind == 1) {
                QCoro::waitFor(fetchAndDecrypt(state->messaging(), peerId, peerKey, state->deviceId()));
                std::printf("reference %.3f\n", double(clock.nsecsElapsed()) / 1e6);
            } else {
                // What any view pays in that order, with nothing of its own to build or draw:
                // a first frame, then the same fetch and decryption, then the frame that shows them.
                waitForFrame(&window);
                QCoro::waitFor(fetchAndDecrypt(state->messaging(), peerId, peerKey, state->deviceId()));
                waitForFrame(&window);
                std::printf("floor %.3f\n", double(clock.nsecsElapsed()) / 1e6);
            }
            std::fflush(stdout);
        }
    }
    return 0;
}

std::unique_ptr<QObject> createRoot(QQmlEngine &engine)
{
    QQmlComponent root(&engine);
    root.setData("import Parlo\nParloApp {}\n",
                 QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/root.qml")));
    std::unique_ptr<QObject> object(root.isReady() ? root.create() : nullptr);
    if (!object)
        std::fprintf(stderr, "parlo-bench-app: %s\n", qPrintable(root.errorString().simplified()));
    return object;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Parlo"));
    application.setOrganizationName(QStringLiteral("Parlo"));

    QCommandLineParser parser;
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("server URL"),
                                    QStringLiteral("url"));
    const QCommandLineOption profile(QStringLiteral("profile"), QStringLiteral("profile folder"),
                                     QStringLiteral("dir"));
    const QCommandLineOption peer(QStringLiteral("peer"), QStringLiteral("user name"),
                                  QStringLiteral("name"));
    const QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("list rows"), QStringLiteral("n"));
    const QCommandLineOption peerId(QStringLiteral("peer-id"), QStringLiteral("user id"),
                                    QStringLiteral("id"));
    const QCommandLineOption peerKey(QStringLiteral("peer-key"), QStringLiteral("public key"),
                                     QStringLiteral("base64"));
    const QCommandLineOption file(QStringLiteral("file"), QStringLiteral("file to send"),
                                  QStringLiteral("path"));
    parser.addOptions({server, profile, peer, rows, peerId, peerKey, file});
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("startup"));
    parser.process(application);
    const QString mode = parser.positionalArguments().value(0);

    QTemporaryDir scratch;
    const QString profileDir = parser.isSet(profile) ? parser.value(profile) : scratch.path();
    AppStateOptions options{.lan = std::nullopt};
    if (parser.isSet(server))
        options.serverBaseUrl = QUrl(parser.value(server));
    AppStateProvider::setFactory([profileDir, options] {
        return std::make_unique<AppState>(StorageLocation{profileDir, false}, options);
    });

    QQmlEngine engine;
    engine.addImportPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
    if (mode == QLatin1String("open-chat"))
        return openChat(engine, parser.value(peerId).toLongLong(), parser.value(peerKey));
    if (mode == QLatin1String("send-file"))
        return bench::sendFileRun(engine, parser.value(peerId).toLongLong(), parser.value(peerKey),
                                  parser.value(file));
    if (mode == QLatin1String("open-pictures"))
        return bench::openPicturesRun(engine, parser.value(peerId).toLongLong(), parser.value(peerKey));
    if (mode == QLatin1String("scroll-chat"))
        return bench::scrollChatRun(engine, parser.value(peerId).toLongLong(), parser.value(peerKey),
                                    parser.value(rows).toInt());
    if (mode == QLatin1String("open-home"))
        return bench::openHomeRun(engine, parser.value(rows).toInt());
    std::unique_ptr<QObject> object = createRoot(engine);
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window)
        return 1;
    window->setGeometry(QRect(runner::windowOrigin, runner::windowSize));
    runner::revealAfterFirstFrame(window);
    if (mode == QLatin1String("startup")) {
        bench::reportFirstFrame(window);
        return application.exec();
    }
    if (mode == QLatin1String("idle-rss"))
        return idleRss(window, parser.value(peer), parser.value(rows).toInt());
    std::fprintf(stderr, "parlo-bench-app: unknown mode\n");
    return 2;
}
