// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/message_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace parlo;

namespace {

// Builds a stored message with fixed sender 1, receiver 2, content "sealed-<id>" and one shared
// timestamp, so rows differ only by id and type; sender 1 matters to the ownership tests, which
// compare it with the user id given to setOwnership.
Message message(qint64 id, QString type = QStringLiteral("text"))
{
    Message m;
    m.id = id;
    m.senderId = 1;
    m.receiverId = 2;
    m.type = std::move(type);
    m.content = QStringLiteral("sealed-%1").arg(id);
    m.createdAt = QDateTime(QDate(2026, 3, 7), QTime(14, 2));
    return m;
}

// Keeps the ids in the given order and keeps duplicates, so tests can hand merge unsorted pages.
QList<Message> messages(std::initializer_list<qint64> ids)
{
    QList<Message> list;
    for (qint64 id : ids)
        list << message(id);
    return list;
}

// The keys from the lowest row (row 0) upwards.
QStringList keysFromBottom(const MessageListModel &model)
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys << model.index(row).data(MessageListModel::KeyRole).toString();
    return keys;
}

// Scans every row for a matching KeyRole; an absent key yields an invalid QVariant, which reads as
// false, zero or an empty string.
QVariant roleOf(const MessageListModel &model, const QString &key, int role)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row).data(MessageListModel::KeyRole).toString() == key)
            return model.index(row).data(role);
    return {};
}

} // namespace

class MessageListModelTest : public QObject {
    Q_OBJECT

private slots:
    // Pending uploads are keyed "pending_<id>" and sit below the stored messages: -2, added after
    // the merge, still lands at row 0 above -1, and stored messages follow newest id first (5, 4,
    // 3) although merged as 3, 5, 4.
    void rowsCountFromTheBottomWithUploadsBelowTheNewest()
    {
        MessageListModel model;
        // The tester checks each insert, remove and change signal against the model's contents as
        // it happens and turns any inconsistency into a QtTest failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Counting resets lets the last check prove that every change below used row-level signals
        // rather than a full reset.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        model.addPending({-1, QStringLiteral("a.pdf"), 10, false, 0});
        QCOMPARE(keysFromBottom(model), QStringList({"pending_-1"}));
        model.merge(messages({3, 5, 4}));
        model.addPending({-2, QStringLiteral("b.png"), 20, true, 0.5});
        QCOMPARE(keysFromBottom(model), QStringList({"pending_-2", "pending_-1", "5", "4", "3"}));
        // messages() runs oldest first, the reverse of the row order, so its first entry is id 3
        // while row 0 holds an upload.
        QCOMPARE(model.messages().first().id, 3);

        model.removePending(-1);
        QCOMPARE(keysFromBottom(model), QStringList({"pending_-2", "5", "4", "3"}));
        // With -1 removed, four rows remain, and an unknown id leaves that count unchanged.
        model.removePending(-7); // gone already: nothing happens
        QCOMPARE(model.count(), 4);
        // The upload reports itself as the user's own and as an image.
        QCOMPARE(roleOf(model, "pending_-2", MessageListModel::MineRole).toBool(), true);
        QCOMPARE(roleOf(model, "pending_-2", MessageListModel::TypeRole).toString(), QStringLiteral("image"));

        // Progress changes the upload's own row only.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setPendingProgress(-2, 0.75);
        QCOMPARE(changed.count(), 1);
        // Row 0 because -2 is the bottom row; the single dataChanged covers that one index only.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(roleOf(model, "pending_-2", MessageListModel::ProgressRole).toDouble(), 0.75);
        // Progress for an id that no longer exists emits nothing, so the count stays at one.
        model.setPendingProgress(-1, 0.5); // gone already
        QCOMPARE(changed.count(), 1);
        QCOMPARE(resets.count(), 0);
    }

    // Held 10, 20, 30 plus a page of 40, 15, 20, 25, 40 gives six rows; 10 and 30, absent from the
    // page, stay.
    void mergeAddsAndReplacesButNeverRemoves()
    {
        MessageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.merge(messages({10, 20, 30}));
        // Gives 20 decrypted text first, so the later check shows that a recall replaces text
        // already decrypted.
        model.addDecrypted({{20, QStringLiteral("hello")}});

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QList<Message> page = messages({40, 15, 20, 25});
        // 20 is the only message whose copy differs from the held one, by its status, which
        // accounts for the single dataChanged.
        page[2].status = QStringLiteral("recalled");
        page << message(40); // named twice: added once
        // New ids are inserted in contiguous runs: 40 at row 0, 25 between 30 and 20, 15 between
        // 20 and 10, one rowsInserted per run.
        model.merge(page);

        QCOMPARE(keysFromBottom(model), QStringList({"40", "30", "25", "20", "15", "10"}));
        QCOMPARE(removed.count(), 0);
        // 40 goes in alone at the bottom; 15 and 25 each between held messages.
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(roleOf(model, "20", MessageListModel::RecalledRole).toBool(), true);
        // The recalled notice replaces the "hello" decrypted before.
        QCOMPARE(roleOf(model, "20", MessageListModel::TextRole).toString(), QStringLiteral("消息已撤回"));

        changed.clear();
        // Copies identical to the held messages neither insert rows nor emit dataChanged.
        model.merge(messages({30, 40})); // nothing new, nothing different
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model.count(), 6);
    }

    // Each row gives a message type, the burn flag, decrypted text or none, whether decryption
    // failed first, and the TextRole expected afterwards.
    void textShownForEachKindOfMessage_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("burnAfter");
        QTest::addColumn<QString>("decrypted"); // null: not decrypted yet
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("text");

        // Undecrypted text rows show an ellipsis placeholder.
        QTest::newRow("not decrypted yet") << "text" << false << QString() << false << "…";
        QTest::newRow("decrypted") << "text" << false << "早上好" << false << "早上好";
        QTest::newRow("failed") << "text" << false << QString() << true << "[解密失败]";
        QTest::newRow("failed, then decrypted") << "text" << false << "早上好" << true << "早上好";
        // A burn message that is not revealed shows the same placeholder whether or not its text
        // is decrypted.
        QTest::newRow("burn after reading, unopened")
            << "text" << true << "secret" << false << "🔥 阅后即焚 · 点击查看";
        QTest::newRow("burn, not decrypted")
            << "text" << true << QString() << false << "🔥 阅后即焚 · 点击查看";
        // An image row shows empty text even with nothing decrypted.
        QTest::newRow("picture") << "image" << false << QString() << false << "";
    }
    void textShownForEachKindOfMessage()
    {
        QFETCH(QString, type);
        QFETCH(bool, burnAfter);
        QFETCH(QString, decrypted);
        QFETCH(bool, failed);
        QFETCH(QString, text);

        MessageListModel model;
        Message m = message(7, type);
        m.burnAfter = burnAfter;
        model.merge({m});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        if (failed) {
            // A failed decryption still counts as decrypted, so isDecrypted turns true while
            // decryptedText stays null.
            model.addUndecryptable({7});
            QCOMPARE(changed.count(), 1);
            QVERIFY(model.isDecrypted(7));
            QCOMPARE(model.decryptedText(7), QString()); // nothing to copy or forward
        }
        if (!decrypted.isNull()) {
            model.addDecrypted({{7, decrypted}});
            // addUndecryptable and addDecrypted each emit one dataChanged, so "failed, then
            // decrypted" expects 2 and plain "decrypted" expects 1.
            QCOMPARE(changed.count(), int(failed) + 1);
        }
        QCOMPARE(model.index(0).data(MessageListModel::TextRole).toString(), text);
    }

    // Row 1's JSON metadata supplies originalName and size, overriding content "report.pdf"; row
    // 2's metadata is not JSON, so its name falls back to the content and FileSizeRole is invalid
    // rather than zero.
    void fileRowsReadTheirMetadata()
    {
        MessageListModel model;
        Message stored = message(1, QStringLiteral("file"));
        stored.content = QStringLiteral("report.pdf");
        stored.metadata =
            QStringLiteral(R"({"fileId":4,"encryptedFileKey":"k","originalName":"年报.pdf","size":1536})");
        Message bare = message(2, QStringLiteral("file"));
        bare.content = QStringLiteral("notes.txt");
        bare.metadata = QStringLiteral("not json");
        model.merge({stored, bare});

        QCOMPARE(roleOf(model, "1", MessageListModel::FileNameRole).toString(), QStringLiteral("年报.pdf"));
        QCOMPARE(roleOf(model, "1", MessageListModel::FileSizeRole).toLongLong(), 1536);
        QCOMPARE(roleOf(model, "2", MessageListModel::FileNameRole).toString(), QStringLiteral("notes.txt"));
        QVERIFY(!roleOf(model, "2", MessageListModel::FileSizeRole).isValid());
    }

    void ownMessagesByUserOrByDevice_data()
    {
        // A non-null value means a chat between the user's own devices.
        QTest::addColumn<QString>("otherDevice"); // null: a chat with a friend
        QTest::addColumn<QString>("myDevice");
        QTest::addColumn<qint64>("senderId");
        QTest::addColumn<QString>("senderDevice");
        QTest::addColumn<bool>("mine");

        // A null QString, which the test turns into std::nullopt.
        const QString none;
        QTest::newRow("friend chat, mine") << none << "desk" << qint64(1) << "desk" << true;
        // In a friend chat only the sender id decides, so an unknown sender device still counts as
        // mine.
        QTest::newRow("friend chat, from any of my devices") << none << "desk" << qint64(1) << none << true;
        QTest::newRow("friend chat, the friend's") << none << "desk" << qint64(2) << "desk" << false;
        // Between own devices every message has the user's sender id, so only device ids decide:
        // mine needs the sender device to equal this device, and both must be known.
        QTest::newRow("own devices, from this one") << "laptop"
                                                    << "desk" << qint64(1) << "desk" << true;
        QTest::newRow("own devices, from the other") << "laptop"
                                                     << "desk" << qint64(1) << "laptop" << false;
        QTest::newRow("own devices, sender unknown") << "laptop"
                                                     << "desk" << qint64(1) << none << false;
        QTest::newRow("own devices, this one unknown") << "laptop" << none << qint64(1) << "desk" << false;
    }
    void ownMessagesByUserOrByDevice()
    {
        QFETCH(QString, otherDevice);
        QFETCH(QString, myDevice);
        QFETCH(qint64, senderId);
        QFETCH(QString, senderDevice);
        QFETCH(bool, mine);

        // Turns a null QString into std::nullopt, letting the data columns express an unknown
        // device as a null string.
        const auto given = [](const QString &id) { return id.isNull() ? std::nullopt : std::optional(id); };
        MessageListModel model;
        // User id 1 equals message()'s default sender.
        model.setOwnership({1, given(myDevice), given(otherDevice)});
        Message m = message(1);
        m.senderId = senderId;
        m.senderDeviceId = given(senderDevice);
        model.merge({m});
        QCOMPARE(model.index(0).data(MessageListModel::MineRole).toBool(), mine);
    }

    void receivedBurnTextsHideUntilOpenedAndStayGoneOnceRemoved()
    {
        MessageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // User 2 makes message 6, sent by 2, the user's own, while message 5 from sender 1 is
        // received.
        model.setOwnership({2, std::nullopt, std::nullopt});
        Message received = message(5);
        received.burnAfter = true;
        Message sent = message(6);
        sent.burnAfter = true;
        sent.senderId = 2;
        // Message 7 is plain, a row that must survive the removal of 5.
        model.merge({received, sent, message(7)});
        model.addDecrypted({{5, QStringLiteral("secret")}, {6, QStringLiteral("mine")}});
        const auto text = [&](qint64 id) {
            return roleOf(model, QString::number(id), MessageListModel::TextRole);
        };
        const auto hidden = [&](qint64 id) {
            return roleOf(model, QString::number(id), MessageListModel::BurnHiddenRole).toBool();
        };

        QVERIFY(hidden(5));
        QCOMPARE(text(5).toString(), QStringLiteral("🔥 阅后即焚 · 点击查看"));
        QVERIFY(!hidden(6)); // the user's own: shown at once
        // The user's own burn text shows behind the fire mark without being opened.
        QCOMPARE(text(6).toString(), QStringLiteral("🔥 mine"));
        QVERIFY(!model.isBurnPending(sent));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Revealing emits one dataChanged and shows the decrypted text behind the fire mark;
        // clearRevealed hides the row again until the next setRevealed.
        model.setRevealed(5);
        QCOMPARE(changed.count(), 1);
        QVERIFY(roleOf(model, QStringLiteral("5"), MessageListModel::BurnRevealedRole).toBool());
        QCOMPARE(text(5).toString(), QStringLiteral("🔥 secret"));
        model.clearRevealed();
        QVERIFY(hidden(5));
        model.setRevealed(5);

        // Removing drops the row and forgets its decrypted text and revealed state; the id also
        // stays excluded, so the later merge skips 5, while 6 is merged again without a second
        // row.
        model.remove(5);
        QCOMPARE(keysFromBottom(model), QStringList({"7", "6"}));
        QVERIFY(!model.isDecrypted(5) && !model.isRevealed(5));
        // A page loaded before the burn does not bring it back.
        model.merge({received, sent});
        QCOMPARE(keysFromBottom(model), QStringList({"7", "6"}));
    }

    // claimEntry answers true only the first time a key is claimed; stored and pending keys are
    // claimed independently.
    void entryPlaysOncePerRow()
    {
        MessageListModel model;
        QVERIFY(model.claimEntry(QStringLiteral("12")));
        QVERIFY(!model.claimEntry(QStringLiteral("12")));
        QVERIFY(model.claimEntry(QStringLiteral("pending_-1")));
    }
};

QTEST_GUILESS_MAIN(MessageListModelTest)
#include "tst_message_list_model.moc"
