// SPDX-License-Identifier: GPL-3.0-or-later
#include "list_runs.h"

#include "chat_window.h"
#include "launch.h"
#include "screens/chat/chat_view_state.h"
#include "screens/chat/message_list_model.h"
#include "state/app_state.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace parlo::bench {
namespace {

constexpr int rounds = 5;

// Writes one "word value" line with three decimals and flushes at once, so each figure is out
// before the next measurement starts rather than held in the stdio buffer.
void print(const char *word, double value)
{
    std::printf("%s %.3f\n", word, value);
    std::fflush(stdout);
}

// Nanoseconds over 1e6 keep the sub-millisecond part: 2,345,678 ns gives 2.345678, printed as
// 2.346.
double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Depth-first, root before its children, so the first match in that order wins; null when no item
// in the tree has the name. The root itself must not be null.
QQuickItem *findNamed(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// The reference: a ListView of plain Text rows holding `texts`, wrapped as wide as the
// chat wraps its bubbles; `fromBottom` lays it out as the chat does, the first row lowest.
std::unique_ptr<QQuickItem> bareList(QQmlEngine &engine, QQuickWindow &window, const QStringList &texts,
                                     bool fromBottom)
{
    // The QML is given inline; the URL beside the executable is the component's base for relative
    // paths and its name in errors.
    QQmlComponent component(&engine);
    component.setData(
        R"(
import QtQuick
ListView {
    property bool fromBottom
    anchors.fill: parent
    verticalLayoutDirection: fromBottom ? ListView.BottomToTop : ListView.TopToBottom
    spacing: 12
    cacheBuffer: 0
    delegate: Text {
        required property string modelData
        width: Math.min(520, ListView.view.width * 0.7)
        padding: 12
        text: modelData
        wrapMode: Text.Wrap
        font.pixelSize: 15
    }
}
)",
        QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/bare_list.qml")));
    // Both properties are set at creation, so the first layout already has its direction and rows.
    // A failed creation, or a root that is not an item, gives null, which every caller treats as a
    // failed run.
    std::unique_ptr<QQuickItem> list(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{QStringLiteral("fromBottom"), fromBottom}, {QStringLiteral("model"), texts}})));
    // Only the visual parent is set, so the unique_ptr stays the one owner and deleting it takes
    // the list out of the window.
    if (list)
        list->setParentItem(window.contentItem());
    return list;
}

// Takes the values by copy so sorting leaves the caller's vector alone. The index is size*95/100
// clamped to the last: 20 frames give index 19 (the slowest), 100 frames give index 95, 10 frames
// give index 9. No frames give 0.
double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

// Moves `list` a fifth of its height toward its oldest row each frame until it is there;
// the 95th percentile of the frames, each from the move to the frame's swap.
double flickToOldest(QQuickWindow &window, QQuickItem *list)
{
    // A list 600 high moves 120 each frame, so the distance per frame does not depend on the row
    // count.
    const qreal step = list->height() / 5;
    std::vector<double> frames;
    // The 5000-frame cap ends the loop when a list never reports reaching its start, so the run
    // cannot hang there.
    for (int frame = 0; frame < 5000 && !list->property("atYBeginning").toBool(); ++frame) {
        QElapsedTimer clock;
        clock.start();
        // Setting contentY moves the view without a flick animation, so each timed frame covers
        // one fixed step of layout and row creation.
        list->setProperty("contentY", list->property("contentY").toReal() - step);
        waitForFrame(&window);
        frames.push_back(elapsedMs(clock));
    }
    return percentile95(std::move(frames));
}

// The chat's newest page, as the view loaded it, repeated with older ids until the chat
// holds `total` messages: texts of every length, pictures and file cards in the same mix.
QStringList fillHistory(MessageListModel *rows, int total)
{
    // The model's messages as the view loaded them; an empty chat yields no texts, which the
    // caller counts as too short.
    const QList<Message> page = rows->messages();
    if (page.isEmpty())
        return {};
    // Ids 901 to 1000 give a span of 100: copy 1 takes 801 to 900, copy 2 takes 701 to 800, so no
    // copy collides with the page or with another copy.
    const qint64 span = page.last().id - page.first().id + 1;
    QList<Message> older;
    QList<std::pair<qint64, QString>> texts;
    // Copies are added while the page plus them stays within total. A page of 50 and a total of
    // 1000 gives copies 1 to 19, 1000 messages in all. A total of 120 stops after copy 1, at 100,
    // so the result can fall short, which scrollChatRun checks.
    for (int copy = 1; page.size() * (copy + 1) <= total; ++copy) {
        for (const Message &message : page) {
            Message earlier = message;
            earlier.id = message.id - copy * span;
            // Each copy moves one more day back, so older ids also carry older times.
            earlier.createdAt = message.createdAt.addDays(-copy);
            older << earlier;
            // Only texts already decrypted carry over, stored under the copy's id with the
            // original's plaintext.
            if (rows->isDecrypted(message.id))
                texts.emplaceBack(earlier.id, rows->decryptedText(message.id));
        }
    }
    // The copies go into the model first, then the plaintexts for their ids.
    rows->merge(older);
    rows->addDecrypted(texts);
    QStringList shown;
    // Prepending reverses the model's order. Text rows give their decrypted text and other rows
    // their content field.
    for (const Message &message : rows->messages())
        shown.prepend(message.type == QLatin1String("text") ? rows->decryptedText(message.id)
                                                            : message.content);
    return shown;
}

} // namespace

// Returns 1 when the state does not restore, the chat does not show, the history cannot be filled
// to `messages`, or a list fails to appear. Returns 0 after all rounds.
int scrollChatRun(QQmlEngine &engine, qint64 peerId, const QString &peerKey, int messages)
{
    std::unique_ptr<QObject> holder;
    if (!restoredState(engine, holder))
        return 1;
    QQuickWindow window;
    window.resize(runner::windowSize);
    window.show();
    waitForFrame(&window);
    // The chat as it opens, its older messages added, ready to flick.
    const auto openLongChat = [&](QStringList &texts) -> std::pair<OpenedChat, QQuickItem *> {
        OpenedChat opened = openChatView(engine, window, peerId, peerKey);
        ChatViewState *chat = opened.state;
        QQuickItem *list = nullptr;
        const bool shown =
            chat && waitUntil([&] {
                list =
                    findNamed(qobject_cast<QQuickItem *>(opened.view.get()), QStringLiteral("messageList"));
                return list && !chat->history()->initialLoading() && chat->messages()->rowCount() > 0;
            });
        if (!shown)
            return {};
        texts = fillHistory(chat->messages(), messages);
        waitForFrame(&window);
        return {std::move(opened), list};
    };
    QStringList texts;
    // This first opening only builds the texts the reference shows; its returned chat is not kept.
    openLongChat(texts);
    // Fewer texts than asked means the chat did not open or its page could not be repeated up to
    // the count.
    if (texts.size() < messages)
        return 1;
    // The order of the two turns flips each round: round 0 runs ours first, round 1 runs the
    // reference first, so neither side always comes first.
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0) {
                QStringList again;
                // Each measured turn opens and fills a fresh chat, so every flick starts from the
                // newest row. The binding keeps that chat alive until the turn ends.
                const auto [opened, list] = openLongChat(again);
                if (!list)
                    return 1;
                print("ours", flickToOldest(window, list));
            } else {
                // The same texts as the chat, laid out bottom to top. The list is deleted when the
                // turn ends.
                const std::unique_ptr<QQuickItem> bare = bareList(engine, window, texts, true);
                if (!bare)
                    return 1;
                // The reference's creation is not timed; one frame lays it out before the flick.
                waitForFrame(&window);
                print("reference", flickToOldest(window, bare.get()));
            }
        }
    }
    return 0;
}

// Returns 1 when the state does not restore, there are fewer conversations than `rows`, or the
// home screen is not created or never lists `rows`. Returns 0 otherwise.
int openHomeRun(QQmlEngine &engine, int rows)
{
    std::unique_ptr<QObject> holder;
    AppState *state = restoredState(engine, holder);
    if (!state)
        return 1;
    // The refresh loads the conversations whose names the reference shows.
    QCoro::waitFor(state->refresh());
    QStringList names;
    for (const Conversation &conversation : state->conversations())
        names << conversation.displayName();
    if (names.size() < rows)
        return 1;
    QQuickWindow window;
    window.resize(runner::windowSize);
    window.show();
    waitForFrame(&window);
    // As in the chat run, the two turns swap places every round.
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // The clock starts before the component is compiled, so "ours" includes compiling and
            // creating the screen, each round anew.
            QElapsedTimer clock;
            clock.start();
            if ((round + turn) % 2 == 0) {
                QQmlComponent home(&engine);
                home.setData("import Parlo\nHomeScreen { anchors.fill: parent }\n",
                             QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                                                 QStringLiteral("/home.qml")));
                const std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(home.create()));
                if (!view)
                    return 1;
                view->setParentItem(window.contentItem());
                QQuickItem *list = nullptr;
                // Polls until the screen's list counts at least `rows`. If waitUntil gives up, the
                // run fails.
                if (!waitUntil([&] {
                        list = findNamed(view.get(), QStringLiteral("conversationList"));
                        return list && list->property("count").toInt() >= rows;
                    }))
                    return 1;
                waitForFrame(&window);
                print("ours", elapsedMs(clock));
                // The refresh that the screen starts after its first frame ends before the next round.
                waitUntil([state] { return !state->loading(); });
            } else {
                const std::unique_ptr<QQuickItem> bare = bareList(engine, window, names, false);
                if (!bare)
                    return 1;
                waitForFrame(&window);
                print("reference", elapsedMs(clock));
            }
        }
    }
    return 0;
}

} // namespace parlo::bench
