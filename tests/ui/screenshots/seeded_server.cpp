// SPDX-License-Identifier: GPL-3.0-or-later
#include "seeded_server.h"

#include "services/file_sending.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <stdexcept>

namespace parlo::test {

namespace {

// Invite codes the server is started with. fill registers accounts directly with entries 0 to 3
// and entry 5.
const QStringList invites{QStringLiteral("shot-1"), QStringLiteral("shot-2"), QStringLiteral("shot-3"),
                          QStringLiteral("shot-4"), QStringLiteral("shot-5"), QStringLiteral("shot-6")};

// A small landscape in the colours of an evening beach, or of a clear morning.
QByteArray picture(bool evening = true)
{
    // Draws a 960×640 vertical gradient whose top stops depend on the flag. The stops at 0.55 and
    // 0.56 make a hard edge above a fixed blue lower band. A borderless disc of radius 70 is then
    // drawn at a position that also depends on the flag.
    QImage image(960, 640, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 640);
    sky.setColorAt(0, evening ? QColor(0xFF, 0xB3, 0x6B) : QColor(0x8E, 0xC9, 0xF0));
    sky.setColorAt(0.55, evening ? QColor(0xF2, 0x6D, 0x7D) : QColor(0xD8, 0xEE, 0xF7));
    sky.setColorAt(0.56, QColor(0x3A, 0x6E, 0xA5));
    sky.setColorAt(1, QColor(0x1B, 0x3A, 0x5C));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(evening ? QColor(0xFF, 0xE0, 0x8A) : QColor(0xFF, 0xF6, 0xD5));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(evening ? QPoint(620, 330) : QPoint(240, 140), 70, 70);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes the image as JPEG at quality 85 into the in-memory buffer, so the returned bytes are
    // the whole file.
    image.save(&buffer, "JPG", 85);
    return bytes;
}

Message sendFile(SignedInClient &from, const SignedInClient &to, const QByteArray &bytes, const QString &name)
{
    // Builds a sender from the sending client's messaging, file service, session and device id. It
    // targets the recipient's id and public key and blocks for up to 30 seconds for the resulting
    // message.
    const FileSender sender(from.messaging(), from.files(), nullptr, from.session, from.state.deviceId());
    return await(sender.send(bytes, name, FileRecipient{to.id(), to.publicKey(), std::nullopt}),
                 std::chrono::seconds(30));
}

void say(SignedInClient &from, const SignedInClient &to, const QString &text, bool burn = false)
{
    // Blocks until the text is sent under the sender's current device id. burn is passed straight
    // through to sendText.
    await(
        from.messaging().sendText(to.id(), text, to.publicKey(), from.state.deviceId(), std::nullopt, burn));
}

} // namespace

SeededServer::SeededServer() : _server(invites) {}

SeededServer::~SeededServer() = default;

void SeededServer::fill()
{
    if (!_server.start())
        throw std::runtime_error("parlo-server did not start");
    // Each call creates a new client against the running server and registers a named account with
    // one invite code. The caller owns the returned pointer.
    const auto account = [this](const QString &name, const QString &invite) {
        auto client = std::make_unique<SignedInClient>(_server.baseUrl());
        client->registerAccount(name, invite);
        return client;
    };
    _me = account(QStringLiteral("xiaolin"), invites[0]);
    _alice = account(QStringLiteral("alice"), invites[1]);
    _others.push_back(account(QStringLiteral("王芳"), invites[2]));
    _others.push_back(account(QStringLiteral("marco.rossi"), invites[3]));
    // The laptop tells the server its name when its real-time connection opens.
    _myLaptop = std::make_unique<SignedInClient>(_server.baseUrl(), std::nullopt, true);
    await(_myLaptop->state.setDeviceName(QStringLiteral("办公室笔记本")));
    // Logs in as xiaolin instead of registering. This makes the laptop and the desktop extra
    // devices on the same account as _me.
    _myLaptop->login(QStringLiteral("xiaolin"));
    _myDesktop = std::make_unique<SignedInClient>(_server.baseUrl(), std::nullopt, true);
    await(_myDesktop->state.setDeviceName(QStringLiteral("家里的台式机")));
    _myDesktop->login(QStringLiteral("xiaolin"));
    _newcomer = account(QStringLiteral("newcomer"), invites[5]);

    await(_alice->state.updateProfile(QStringLiteral("Alice Martin")));
    await(_others[0]->state.updateProfile(QStringLiteral("王芳")));
    // Only _me adds friends, so newcomer and the accounts created at the end are not friends of
    // anyone.
    for (const QString &name :
         {QStringLiteral("alice"), QStringLiteral("王芳"), QStringLiteral("marco.rossi")})
        await(_me->messaging().addFriend(name));

    SignedInClient &me = *_me;
    SignedInClient &alice = *_alice;
    // A long chat with Marco, more than one page of it, before its latest message.
    for (int i = 1; i <= 130; ++i) {
        // Every third message, at i = 3, 6, … 129, goes from me to Marco. That gives 43 of the 130
        // from me and 87 from Marco.
        const bool mine = i % 3 == 0;
        say(mine ? me : *_others[1], mine ? *_others[1] : me,
            mine ? QStringLiteral("第 %1 条：好的，我看一下").arg(i)
                 : QStringLiteral("Message %1 — appunti del progetto").arg(i));
    }
    say(*_others[1], me, QStringLiteral("Ciao! Ci vediamo domani alle 10?"));
    sendFile(*_others[0], me, picture(), QStringLiteral("合影.jpg"));
    // Unlike say, this passes me's device id as the last argument, sending from the laptop to
    // xiaolin's own account.
    await(_myLaptop->messaging().sendText(me.id(), QStringLiteral("会议纪要草稿，回家再改"), me.publicKey(),
                                          _myLaptop->state.deviceId(), me.state.deviceId()));

    say(alice, me, QStringLiteral("嗨！周末的照片整理好了吗？"));
    say(me, alice, QStringLiteral("整理好了，马上发给你。"));
    sendFile(me, alice, picture(), QStringLiteral("beach-sunset.jpg"));
    say(alice, me,
        QStringLiteral("Thanks! These look amazing — the light at the end of the day was perfect. "
                       "我把行程也更新了：周六上午九点出发，先去海边，下午再去老城区逛逛，"
                       "晚上在那家意大利餐厅吃饭。Let me know if that works for everyone."));
    say(me, alice, QStringLiteral("Wi-Fi 密码是 sunset-2026，看完就会消失"), true);
    // Sent directly rather than through say so that the returned Message's id can be recalled.
    const Message recalled = await(alice.messaging().sendText(
        me.id(), QStringLiteral("发错了"), me.publicKey(), alice.state.deviceId(), std::nullopt));
    await(alice.messaging().recall(recalled.id));
    // 2,457,600 filler bytes, the same size given for this name in _fillSaveFolders.
    sendFile(alice, me, QByteArray(2'457'600, 'p'), QStringLiteral("旅行计划 v3.pdf"));
    say(alice, me, QStringLiteral("门禁密码 4821#，进门后记得改掉"), true);
    say(me, alice, QStringLiteral("收到，周六见 👋"));
    sendFile(me, alice, QByteArray(184'320, 'x'), QStringLiteral("预算表-2026.xlsx"));
    sendFile(alice, me, picture(false), QStringLiteral("morning.jpg"));

    await(me.state.updateProfile(QStringLiteral("小林")));
    await(me.state.uploadAvatar(picture(), QStringLiteral("me.jpg")));
    await(me.state.setDeviceName(QStringLiteral("家里的台式机")));
    // Runs after _me exists because it sets _me's image and file directories.
    _fillSaveFolders();
    // Three of xiaolin's codes have been used by people who joined since.
    const QStringList codes = await(me.state.claimInviteCode());
    // Uses at most three returned codes. If fewer come back, only that many accounts are appended.
    // They go after 王芳 and marco.rossi, so _others[0] and _others[1] keep their meaning.
    for (int i = 0; i < 3 && i < codes.size(); ++i)
        _others.push_back(account(QStringLiteral("newcomer%1").arg(i + 1), codes[i]));
}

void SeededServer::_fillSaveFolders()
{
    // One file to place on disk. A size of 0 means the file gets a fresh JPEG from picture instead
    // of filler bytes.
    struct Saved {
        const char *folder;
        const char *name;
        qsizetype size;
        int hoursAgo;
    };
    const Saved saved[] = {
        {"图片", "beach-sunset.jpg", 0, 1},
        {"图片", "合影.jpg", 0, 26},
        {"图片", "Screenshot 2026-03-01.PNG", 0, 400},
        {"文件", "旅行计划 v3.pdf", 2'457'600, 2},
        {"文件", "Quarterly report Q3 — final.xlsx", 183'214, 30},
        {"文件", "会议纪要.docx", 52'880, 75},
        {"文件", "setup-notes.txt", 1'830, 2000},
    };
    const QDir root(_saved.path());
    // mkpath also succeeds when the folder already exists.
    for (const char *folder : {"图片", "文件"})
        root.mkpath(QString::fromUtf8(folder));
    const QDateTime now = QDateTime::currentDateTime();
    for (const Saved &item : saved) {
        QFile file(
            root.filePath(QString::fromUtf8(item.folder) + QLatin1Char('/') + QString::fromUtf8(item.name)));
        // A file that cannot be opened for writing aborts seeding with an exception.
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the saved files");
        file.write(item.size > 0 ? QByteArray(item.size, 'f') : picture());
        file.flush(); // else closing stamps the time of the last write
        // Backdates the modification time by hoursAgo hours. For example, 26 hours is 93,600
        // seconds before now.
        file.setFileTime(now.addSecs(-3600LL * item.hoursAgo), QFileDevice::FileModificationTime);
    }
    // Points _me's image and file directories at the two subfolders only after every file has been
    // written.
    await(_me->state.setImageDir(root.filePath(QStringLiteral("图片"))));
    await(_me->state.setFileDir(root.filePath(QStringLiteral("文件"))));
}

} // namespace parlo::test
