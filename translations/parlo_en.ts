<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AccountDrawer</name>
    <message>
        <source>账号</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>好友列表</source>
        <translation>Friends</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>获取邀请码</source>
        <translation>Get an invite code</translation>
    </message>
    <message>
        <source>退出登录</source>
        <translation>Sign out</translation>
    </message>
</context>
<context>
    <name>AccountDrawerState</name>
    <message>
        <source>未设置本机名称</source>
        <translation>No name for this device</translation>
    </message>
</context>
<context>
    <name>AddFriendDialog</name>
    <message>
        <source>添加好友</source>
        <translation>Add friend</translation>
    </message>
    <message>
        <source>输入对方用户名</source>
        <translation>Enter your friend&apos;s username</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
</context>
<context>
    <name>AesGcm</name>
    <message>
        <source>本地密钥已损坏</source>
        <translation>The local key is damaged</translation>
    </message>
    <message>
        <source>无法使用本地密钥</source>
        <translation>Cannot use the local key</translation>
    </message>
    <message>
        <source>无法生成随机数</source>
        <translation>Cannot generate random numbers</translation>
    </message>
    <message>
        <source>无法保护登录信息</source>
        <translation>Cannot protect the sign-in details</translation>
    </message>
</context>
<context>
    <name>AppBar</name>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>AuthLayout</name>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>AuthService</name>
    <message>
        <source>账号数据损坏，无法登录</source>
        <translation>This account&apos;s data is damaged; cannot sign in</translation>
    </message>
    <message>
        <source>该账号的密码盐短于 8 字节，本客户端无法登录</source>
        <translation>This account&apos;s password salt is shorter than 8 bytes; this client cannot sign in</translation>
    </message>
</context>
<context>
    <name>BurnLabel</name>
    <message>
        <source>阅后即焚</source>
        <translation>Burn after reading</translation>
    </message>
</context>
<context>
    <name>ChatEmptyState</name>
    <message>
        <source>端到端加密 · 可直接拖拽文件发送</source>
        <translation>End-to-end encrypted · Drag files here to send them</translation>
    </message>
</context>
<context>
    <name>ChatHeader</name>
    <message>
        <source>同账号设备</source>
        <translation>Your device</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>搜索聊天记录</source>
        <translation>Search messages</translation>
    </message>
</context>
<context>
    <name>ChatInputRow</name>
    <message>
        <source>发送文件 / 图片</source>
        <translation>Send a file or picture</translation>
    </message>
    <message>
        <source>发送消息…</source>
        <translation>Write a message…</translation>
    </message>
    <message>
        <source>阅后即焚</source>
        <translation>Burn after reading</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
</context>
<context>
    <name>ChatLoadError</name>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
</context>
<context>
    <name>ChatPage</name>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
</context>
<context>
    <name>ChatSearchBar</name>
    <message>
        <source>搜索聊天记录</source>
        <translation>Search messages</translation>
    </message>
    <message>
        <source>正在查找更早的消息</source>
        <translation>Searching earlier messages</translation>
    </message>
    <message>
        <source>上一个</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>关闭搜索</source>
        <translation>Close search</translation>
    </message>
</context>
<context>
    <name>ChatUploads</name>
    <message>
        <source>%1 过大，单次最多发送 %2</source>
        <extracomment>A file name, then the largest size one send takes.</extracomment>
        <translation>%1 is too large; one send takes at most %2</translation>
    </message>
</context>
<context>
    <name>ChatView</name>
    <message>
        <source>消息</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>选择要发送的文件</source>
        <translation>Choose files to send</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Conversation</name>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
</context>
<context>
    <name>ConversationListModel</name>
    <message>
        <source>文本消息</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>[图片]</source>
        <translation>[Picture]</translation>
    </message>
    <message>
        <source>[文件]</source>
        <translation>[File]</translation>
    </message>
    <message>
        <source>暂无消息</source>
        <translation>No messages yet</translation>
    </message>
</context>
<context>
    <name>ConversationRow</name>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message numerus="yes">
        <source>%n 条未读</source>
        <translation>
            <numerusform>%n unread</numerusform>
            <numerusform>%n unread</numerusform>
        </translation>
    </message>
    <message>
        <source>对方的安全密钥已变化</source>
        <translation>Your friend&apos;s security key has changed</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>DeleteAccountDialog</name>
    <message>
        <source>注销账号</source>
        <translation>Delete account</translation>
    </message>
    <message>
        <source>账号下的好友、消息与邀请码都会被永久删除，且无法恢复。</source>
        <translation>The account&apos;s friends, messages and invite codes will be deleted for good. This cannot be undone.</translation>
    </message>
    <message>
        <source>请输入用户名 %1 以确认：</source>
        <translation>Type the username %1 to confirm:</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>Username</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确认注销</source>
        <translation>Delete account</translation>
    </message>
</context>
<context>
    <name>DesktopNotifier</name>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
</context>
<context>
    <name>DeviceListModel</name>
    <message>
        <source>未命名设备</source>
        <translation>Unnamed device</translation>
    </message>
</context>
<context>
    <name>DeviceNameDialog</name>
    <message>
        <source>本机名称</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>给这台设备起个备注名</source>
        <translation>A name for this device</translation>
    </message>
    <message>
        <source>仅在本软件内显示，不会修改系统主机名</source>
        <translation>Shown only in this app; the system&apos;s host name stays as it is</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>DevicePickerDialog</name>
    <message>
        <source>选择设备</source>
        <translation>Choose a device</translation>
    </message>
    <message>
        <source>本机</source>
        <translation>This device</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>没有其他在线设备。请在另一台设备登录同一账号并保持在线。</source>
        <translation>No other device is online. Sign in to the same account on another device and keep it online.</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>DraftBook</name>
    <message>
        <source>[草稿]%1</source>
        <extracomment>Before the start of an unsent draft in the conversation list.</extracomment>
        <translation>[Draft] %1</translation>
    </message>
</context>
<context>
    <name>DraftStore</name>
    <message>
        <source>无法保存草稿</source>
        <translation>Cannot save the draft</translation>
    </message>
</context>
<context>
    <name>DropOverlay</name>
    <message>
        <source>松开即可发送文件</source>
        <translation>Drop to send the files</translation>
    </message>
</context>
<context>
    <name>EarlierMessagesMark</name>
    <message>
        <source>正在加载更早的消息</source>
        <translation>Loading earlier messages</translation>
    </message>
    <message>
        <source>没有更早的消息</source>
        <translation>No earlier messages</translation>
    </message>
</context>
<context>
    <name>Envelope</name>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>服务器返回异常，请稍后重试</source>
        <translation>The server sent an unexpected reply. Please try again later.</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>请求有误，请检查输入后重试</source>
        <translation>The request was invalid. Please check what you entered and try again.</translation>
    </message>
    <message>
        <source>登录已失效，请重新登录</source>
        <translation>Your session has expired. Please sign in again.</translation>
    </message>
    <message>
        <source>没有权限执行此操作</source>
        <translation>You are not allowed to do this.</translation>
    </message>
    <message>
        <source>找不到对应的内容</source>
        <translation>Not found.</translation>
    </message>
    <message>
        <source>数据冲突，请刷新后重试</source>
        <translation>Conflicting data. Please refresh and try again.</translation>
    </message>
    <message>
        <source>文件过大，服务器拒绝接收</source>
        <translation>The file is too large for the server.</translation>
    </message>
    <message>
        <source>操作过于频繁，请稍后再试</source>
        <translation>Too many attempts. Please try again later.</translation>
    </message>
    <message>
        <source>服务器出了点问题，请稍后重试</source>
        <translation>Something went wrong on the server. Please try again later.</translation>
    </message>
    <message>
        <source>服务器暂时不可用，请稍后重试</source>
        <translation>The server is unavailable right now. Please try again later.</translation>
    </message>
    <message>
        <source>服务器正在维护，请稍后重试</source>
        <translation>The server is under maintenance. Please try again later.</translation>
    </message>
    <message>
        <source>服务器响应超时，请稍后重试</source>
        <translation>The server took too long to reply. Please try again later.</translation>
    </message>
    <message>
        <source>网络异常，请稍后重试</source>
        <translation>Network error. Please try again later.</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>连接服务器超时，请检查网络后重试</source>
        <translation>Connecting to the server timed out. Please check your network and try again.</translation>
    </message>
    <message>
        <source>上传超时，请检查网络后重试</source>
        <translation>The upload timed out. Please check your network and try again.</translation>
    </message>
    <message>
        <source>服务器证书无效，无法建立安全连接</source>
        <translation>The server&apos;s certificate is not valid; no secure connection can be made.</translation>
    </message>
    <message>
        <source>无法连接服务器，请检查网络或服务器地址</source>
        <translation>Cannot reach the server. Please check your network or the server address.</translation>
    </message>
    <message>
        <source>网络异常（%1）</source>
        <translation>Network error (%1)</translation>
    </message>
    <message>
        <source>加密数据无效或已损坏</source>
        <translation>The encrypted data is invalid or damaged.</translation>
    </message>
    <message>
        <source>操作失败，请稍后重试</source>
        <translation>Something went wrong. Please try again later.</translation>
    </message>
</context>
<context>
    <name>FileCard</name>
    <message>
        <source>正在保存…</source>
        <translation>Saving…</translation>
    </message>
    <message>
        <source>点击保存</source>
        <translation>Click to save</translation>
    </message>
    <message>
        <source>下载保存</source>
        <translation>Download</translation>
    </message>
</context>
<context>
    <name>FileChooser</name>
    <message>
        <source>上一级</source>
        <translation>Up one level</translation>
    </message>
    <message>
        <source>此文件夹中没有文件夹</source>
        <translation>This folder has no folders</translation>
    </message>
    <message>
        <source>此文件夹为空</source>
        <translation>This folder is empty</translation>
    </message>
    <message>
        <source>文件类型</source>
        <translation>File type</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
</context>
<context>
    <name>FileContent</name>
    <message>
        <source>无法读取文件</source>
        <translation>Cannot read the file</translation>
    </message>
</context>
<context>
    <name>FileSaving</name>
    <message>
        <source>无法保存文件</source>
        <translation>Cannot save the file</translation>
    </message>
    <message>
        <source>该文件已自动保存到下载目录</source>
        <translation>This file was saved to the download folder automatically</translation>
    </message>
    <message>
        <source>本机没有这个文件：它经局域网直接发送，只保存在收到它的电脑上</source>
        <translation>This file is not on this device: it came straight over the local network and is kept only on the computer that received it</translation>
    </message>
    <message>
        <source>该消息没有可下载的文件副本</source>
        <translation>This message has no copy of the file to download</translation>
    </message>
    <message>
        <source>文件名无效</source>
        <translation>Invalid file name</translation>
    </message>
</context>
<context>
    <name>FileSending</name>
    <message>
        <source>文件过大，单次最多发送 %1 MB</source>
        <translation>The file is too large; one send takes at most %1 MB</translation>
    </message>
</context>
<context>
    <name>FileStreams</name>
    <message>
        <source>无法读取缓存的文件</source>
        <translation>Cannot read the cached file</translation>
    </message>
    <message>
        <source>无法保存文件</source>
        <translation>Cannot save the file</translation>
    </message>
</context>
<context>
    <name>FolderChoiceDialog</name>
    <message>
        <source>选择文件夹</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>恢复为系统下载目录</source>
        <translation>Back to the system&apos;s download folder</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Formatters</name>
    <message>
        <source>昨天 %1</source>
        <extracomment>A message time of yesterday: %1 is the hour and minute.</extracomment>
        <translation>Yesterday %1</translation>
    </message>
    <message>
        <source>M月d日</source>
        <extracomment>A date of a message before yesterday, as a date format: d is the day, M the month number, MMM the month&apos;s short name.</extracomment>
        <translation>MMM d</translation>
    </message>
    <message>
        <source>昨天</source>
        <extracomment>A day in the conversation list.</extracomment>
        <translation>Yesterday</translation>
    </message>
</context>
<context>
    <name>ForwardPickerDialog</name>
    <message>
        <source>转发到</source>
        <translation>Forward to</translation>
    </message>
    <message>
        <source>好友</source>
        <translation>Friends</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>我的设备</source>
        <translation>My devices</translation>
    </message>
    <message>
        <source>同账号设备</source>
        <translation>Your device</translation>
    </message>
    <message>
        <source>暂无可转发的目标</source>
        <translation>Nowhere to forward to yet</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ForwardPickerState</name>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
</context>
<context>
    <name>FriendListDialog</name>
    <message>
        <source>好友列表</source>
        <translation>Friends</translation>
    </message>
    <message>
        <source>还没有好友，点右上角「添加好友」添加。</source>
        <translation>No friends yet. Click “Add friend” at the top right.</translation>
    </message>
    <message>
        <source>安全码</source>
        <translation>Safety number</translation>
    </message>
    <message>
        <source>删除好友</source>
        <translation>Remove friend</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>FriendListState</name>
    <message>
        <source>确定删除好友 %1 吗？聊天记录仍会保留。</source>
        <translation>Remove %1 from your friends? The messages stay.</translation>
    </message>
    <message>
        <source>已删除好友</source>
        <translation>Friend removed</translation>
    </message>
</context>
<context>
    <name>FriendRow</name>
    <message>
        <source>%1，%2</source>
        <extracomment>A friend&apos;s name, then whether they are online.</extracomment>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>更多</source>
        <translation>More</translation>
    </message>
</context>
<context>
    <name>HomeCompact</name>
    <message>
        <source>我的设备</source>
        <translation>My devices</translation>
    </message>
    <message>
        <source>添加好友</source>
        <translation>Add friend</translation>
    </message>
    <message>
        <source>在同一账号的设备之间传输消息</source>
        <translation>Send messages between the devices of your account</translation>
    </message>
    <message>
        <source>没有匹配的会话</source>
        <translation>No matching conversations</translation>
    </message>
    <message>
        <source>还没有会话，点右上角添加好友</source>
        <translation>No conversations yet. Add a friend at the top right.</translation>
    </message>
    <message>
        <source>会话列表</source>
        <translation>Conversation list</translation>
    </message>
</context>
<context>
    <name>HomeScreenState</name>
    <message>
        <source>不能添加自己为好友</source>
        <translation>You cannot add yourself as a friend</translation>
    </message>
    <message>
        <source>已添加 %1</source>
        <translation>Added %1</translation>
    </message>
    <message>
        <source>本机</source>
        <translation>This device</translation>
    </message>
    <message>
        <source>我的设备</source>
        <translation>My devices</translation>
    </message>
</context>
<context>
    <name>HomeSidebar</name>
    <message>
        <source>添加好友</source>
        <translation>Add friend</translation>
    </message>
    <message>
        <source>我的设备</source>
        <translation>My devices</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>没有匹配的会话</source>
        <translation>No matching conversations</translation>
    </message>
    <message>
        <source>还没有会话，先添加一位好友吧</source>
        <translation>No conversations yet. Start by adding a friend.</translation>
    </message>
    <message>
        <source>会话列表</source>
        <translation>Conversation list</translation>
    </message>
</context>
<context>
    <name>HomeWelcome</name>
    <message>
        <source>有什么要传输的？</source>
        <translation>What would you like to send?</translation>
    </message>
    <message>
        <source>端到端加密 · 消息与文件仅收发双方可见</source>
        <translation>End-to-end encrypted · Only you and the other side see messages and files</translation>
    </message>
    <message>
        <source>我的设备</source>
        <translation>My devices</translation>
    </message>
    <message>
        <source>添加好友</source>
        <translation>Add friend</translation>
    </message>
</context>
<context>
    <name>ImageViewer</name>
    <message>
        <source>查看图片</source>
        <translation>Picture viewer</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save picture</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>InviteCodeDialog</name>
    <message>
        <source>邀请码</source>
        <translation>Invite codes</translation>
    </message>
    <message>
        <source>分享给好友即可注册，用后失效。</source>
        <translation>Share one with a friend to sign up; each works once.</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制邀请码 %1</source>
        <translation>Copy invite code %1</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>KeyChangeBanner</name>
    <message>
        <source>对方的安全密钥已变化，请核对安全码后再发送重要内容。</source>
        <translation>Your friend&apos;s security key has changed. Check the safety number before you send anything important.</translation>
    </message>
    <message>
        <source>查看安全码</source>
        <translation>View safety number</translation>
    </message>
    <message>
        <source>我知道了</source>
        <translation>Got it</translation>
    </message>
</context>
<context>
    <name>KeyChangeSendConfirm</name>
    <message>
        <source>对方的安全密钥已变化，仍要发送吗？</source>
        <translation>Your friend&apos;s security key has changed. Send anyway?</translation>
    </message>
    <message>
        <source>仍然发送</source>
        <translation>Send anyway</translation>
    </message>
</context>
<context>
    <name>LanFileSaver</name>
    <message>
        <source>文件名无效</source>
        <translation>Invalid file name</translation>
    </message>
    <message>
        <source>未能保存 %1 通过局域网发来的文件“%2”：%3</source>
        <translation>Could not save the file “%2” that %1 sent over the local network: %3</translation>
    </message>
</context>
<context>
    <name>LanguageDialog</name>
    <message>
        <source>简体中文</source>
        <extracomment>The name of Chinese in Chinese, the same in every language.</extracomment>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>System default</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
</context>
<context>
    <name>LoginScreen</name>
    <message>
        <source>欢迎回来</source>
        <translation>Welcome back</translation>
    </message>
    <message>
        <source>登录后继续安全传输</source>
        <translation>Sign in to keep sending securely</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>Username</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>登录已失效，请重新登录</source>
        <translation>Your session has expired. Please sign in again.</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>还没有账号？</source>
        <translation>No account yet?</translation>
    </message>
    <message>
        <source>注册</source>
        <translation>Sign up</translation>
    </message>
    <message>
        <source>请输入用户名和密码</source>
        <translation>Please enter your username and password</translation>
    </message>
</context>
<context>
    <name>MediaSaving</name>
    <message>
        <source>该消息没有可下载的文件副本</source>
        <translation>This message has no copy of the file to download</translation>
    </message>
    <message>
        <source>已保存到 %1</source>
        <translation>Saved to %1</translation>
    </message>
</context>
<context>
    <name>MessageActions</name>
    <message>
        <source>内容尚未解密完成</source>
        <translation>The content is not decrypted yet</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>转发</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>撤回</source>
        <translation>Recall</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>已转发给 %1</source>
        <translation>Forwarded to %1</translation>
    </message>
    <message>
        <source>该文件没有可转发的副本</source>
        <translation>This file has no copy to forward</translation>
    </message>
    <message>
        <source>正在转发…</source>
        <translation>Forwarding…</translation>
    </message>
</context>
<context>
    <name>MessageBubble</name>
    <message>
        <source>阅后即焚消息</source>
        <translation>Burn-after-reading message</translation>
    </message>
    <message>
        <source>图片 %1</source>
        <translation>Picture %1</translation>
    </message>
    <message>
        <source>文件 %1</source>
        <translation>File %1</translation>
    </message>
    <message>
        <source>我</source>
        <translation>Me</translation>
    </message>
    <message>
        <source>更多</source>
        <translation>More</translation>
    </message>
    <message>
        <source>5 秒后自动销毁</source>
        <translation>Disappears after 5 seconds</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>MessageListModel</name>
    <message>
        <source>消息已撤回</source>
        <translation>Message recalled</translation>
    </message>
    <message>
        <source>🔥 阅后即焚 · 点击查看</source>
        <translation>🔥 Burn after reading · Click to view</translation>
    </message>
    <message>
        <source>[解密失败]</source>
        <translation>[Cannot decrypt]</translation>
    </message>
</context>
<context>
    <name>MessageMenu</name>
    <message>
        <source>消息操作</source>
        <translation>Message actions</translation>
    </message>
</context>
<context>
    <name>MessageNotices</name>
    <message>
        <source>阅后即焚消息</source>
        <translation>Burn-after-reading message</translation>
    </message>
    <message>
        <source>文本消息</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>[图片]</source>
        <translation>[Picture]</translation>
    </message>
    <message>
        <source>[文件]</source>
        <translation>[File]</translation>
    </message>
</context>
<context>
    <name>PartialDownloads</name>
    <message>
        <source>服务器返回的范围无效</source>
        <translation>The server sent an invalid range</translation>
    </message>
    <message>
        <source>无法缓存下载的文件：%1</source>
        <translation>Cannot cache the downloaded file: %1</translation>
    </message>
</context>
<context>
    <name>PendingBubble</name>
    <message>
        <source>正在发送 %1% · %2</source>
        <extracomment>Upload progress: the percent sent, then the file size.</extracomment>
        <translation>Sending %1% · %2</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>PendingFile</name>
    <message>
        <source>磁盘空间不足</source>
        <translation>Not enough disk space</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>No permission to write</translation>
    </message>
    <message>
        <source>不是文件夹</source>
        <translation>Not a folder</translation>
    </message>
    <message>
        <source>无法写入</source>
        <translation>Cannot write</translation>
    </message>
    <message>
        <source>无法保存到“%1”：%2</source>
        <translation>Cannot save to “%1”: %2</translation>
    </message>
</context>
<context>
    <name>PickerRow</name>
    <message>
        <source>%1，%2</source>
        <extracomment>A name, then what it is or whether it is online.</extracomment>
        <translation>%1, %2</translation>
    </message>
</context>
<context>
    <name>PictureLoader</name>
    <message>
        <source>图片格式不支持</source>
        <translation>Unsupported picture format</translation>
    </message>
    <message>
        <source>点击加载图片</source>
        <translation>Click to load the picture</translation>
    </message>
    <message>
        <source>无法加载预览</source>
        <translation>Cannot load the preview</translation>
    </message>
</context>
<context>
    <name>PictureTile</name>
    <message>
        <source>图片</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>点击查看大图</source>
        <translation>Click to view full size</translation>
    </message>
    <message>
        <source>下载图片</source>
        <translation>Download picture</translation>
    </message>
</context>
<context>
    <name>PreferencesStore</name>
    <message>
        <source>无法读取本地设置</source>
        <translation>Cannot read the local settings</translation>
    </message>
    <message>
        <source>无法保存本地设置</source>
        <translation>Cannot save the local settings</translation>
    </message>
</context>
<context>
    <name>ProfileScreen</name>
    <message>
        <source>编辑资料</source>
        <translation>Edit profile</translation>
    </message>
    <message>
        <source>更换头像</source>
        <translation>Change avatar</translation>
    </message>
    <message>
        <source>点击头像更换（支持 PNG / JPG / GIF / WEBP，≤5MB）</source>
        <translation>Click the avatar to change it (PNG / JPG / GIF / WEBP, up to 5 MB)</translation>
    </message>
    <message>
        <source>昵称（留空则显示用户名）</source>
        <translation>Nickname (empty shows your username)</translation>
    </message>
    <message>
        <source>仅用于展示，不影响登录和加好友</source>
        <translation>Only for display; signing in and adding friends are not affected</translation>
    </message>
    <message>
        <source>用户名 / ID</source>
        <translation>Username / ID</translation>
    </message>
    <message>
        <source>用于登录和被好友搜索，修改时会检查是否重复</source>
        <translation>For signing in and for friends to find you; must be unique</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>选择头像</source>
        <translation>Choose an avatar</translation>
    </message>
    <message>
        <source>图片 (*.png *.jpg *.jpeg *.gif *.webp *.bmp)</source>
        <translation>Pictures (*.png *.jpg *.jpeg *.gif *.webp *.bmp)</translation>
    </message>
</context>
<context>
    <name>ProfileScreenState</name>
    <message>
        <source>无法读取图片：%1</source>
        <translation>Cannot read the picture: %1</translation>
    </message>
    <message>
        <source>资料已保存</source>
        <translation>Profile saved</translation>
    </message>
    <message>
        <source>头像已更新</source>
        <translation>Avatar updated</translation>
    </message>
</context>
<context>
    <name>RecordReader</name>
    <message>
        <source>服务器返回异常，请稍后重试</source>
        <translation>The server sent an unexpected reply. Please try again later.</translation>
    </message>
</context>
<context>
    <name>RegisterScreen</name>
    <message>
        <source>创建账号</source>
        <translation>Create an account</translation>
    </message>
    <message>
        <source>需要一枚邀请码才能加入</source>
        <translation>You need an invite code to join</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>Username</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>邀请码</source>
        <translation>Invite code</translation>
    </message>
    <message>
        <source>注册</source>
        <translation>Sign up</translation>
    </message>
    <message>
        <source>请填写完整信息</source>
        <translation>Please fill in every field</translation>
    </message>
    <message>
        <source>注册成功，已自动登录</source>
        <translation>Signed up and signed in</translation>
    </message>
</context>
<context>
    <name>ResultFields</name>
    <message>
        <source>服务器返回异常，请稍后重试</source>
        <translation>The server sent an unexpected reply. Please try again later.</translation>
    </message>
</context>
<context>
    <name>SafetyNumberButton</name>
    <message>
        <source>安全码：对方的安全密钥已变化</source>
        <translation>Safety number: your friend&apos;s security key has changed</translation>
    </message>
    <message>
        <source>安全码：已核对</source>
        <translation>Safety number: verified</translation>
    </message>
    <message>
        <source>安全码：未核对</source>
        <translation>Safety number: not verified</translation>
    </message>
</context>
<context>
    <name>SafetyNumberDialog</name>
    <message>
        <source>安全码</source>
        <translation>Safety number</translation>
    </message>
    <message>
        <source>与 %1 核对：双方看到的数字相同，说明消息只有你们两人能读。</source>
        <translation>Compare with %1: if you both see the same numbers, only the two of you can read your messages.</translation>
    </message>
    <message>
        <source>已核对</source>
        <translation>Verified</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>标记为已核对</source>
        <translation>Mark as verified</translation>
    </message>
</context>
<context>
    <name>SavedFileRow</name>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <extracomment>A file name, then its size and date.</extracomment>
        <translation>%1, %2</translation>
    </message>
</context>
<context>
    <name>SearchField</name>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>搜索会话</source>
        <translation>Search conversations</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
</context>
<context>
    <name>SecretProtector</name>
    <message>
        <source>登录信息未受保护</source>
        <translation>The sign-in details are not protected</translation>
    </message>
    <message>
        <source>无法读取本地保存的登录信息</source>
        <translation>Cannot read the sign-in details saved on this device</translation>
    </message>
    <message>
        <source>无法保护登录信息</source>
        <translation>Cannot protect the sign-in details</translation>
    </message>
</context>
<context>
    <name>SectionHeader</name>
    <message>
        <source>会话</source>
        <translation>Conversations</translation>
    </message>
</context>
<context>
    <name>SessionStore</name>
    <message>
        <source>本地保存的密钥已损坏</source>
        <translation>The key saved on this device is damaged</translation>
    </message>
</context>
<context>
    <name>SettingsScreen</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>本机</source>
        <translation>This device</translation>
    </message>
    <message>
        <source>本机名称</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>新消息通知</source>
        <translation>New message notifications</translation>
    </message>
    <message>
        <source>高对比度</source>
        <translation>High contrast</translation>
    </message>
    <message>
        <source>保存位置</source>
        <translation>Save locations</translation>
    </message>
    <message>
        <source>文件保存位置</source>
        <translation>Save files to</translation>
    </message>
    <message>
        <source>图片保存位置</source>
        <translation>Save pictures to</translation>
    </message>
    <message>
        <source>展示和清理文件、图片</source>
        <translation>View and clean up files and pictures</translation>
    </message>
    <message>
        <source>账号</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>编辑资料</source>
        <translation>Edit profile</translation>
    </message>
    <message>
        <source>头像 · 昵称 · 用户名</source>
        <translation>Avatar · Nickname · Username</translation>
    </message>
    <message>
        <source>注销账号</source>
        <translation>Delete account</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
</context>
<context>
    <name>SettingsScreenState</name>
    <message>
        <source>系统下载目录</source>
        <translation>System&apos;s download folder</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>Not set</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>无法生成随机数</source>
        <translation>Cannot generate random numbers</translation>
    </message>
</context>
<context>
    <name>StorageError</name>
    <message>
        <source>本地设置“%1”已损坏</source>
        <translation>The local setting “%1” is damaged</translation>
    </message>
    <message>
        <source>系统钥匙串没有响应，请解锁后重试</source>
        <translation>The system keychain does not respond. Please unlock it and try again.</translation>
    </message>
</context>
<context>
    <name>StorageScreen</name>
    <message>
        <source>文件与图片</source>
        <translation>Files and pictures</translation>
    </message>
    <message>
        <source>全部清理</source>
        <translation>Clean up all</translation>
    </message>
    <message>
        <source>暂无保存的文件</source>
        <translation>No saved files yet</translation>
    </message>
    <message>
        <source>清理全部</source>
        <translation>Clean up all</translation>
    </message>
    <message>
        <source>将删除下列目录中保存的所有文件与图片，此操作不可恢复。</source>
        <translation>Every file and picture saved in these folders will be deleted. This cannot be undone.</translation>
    </message>
    <message>
        <source>确认清理</source>
        <translation>Clean up</translation>
    </message>
</context>
<context>
    <name>StorageScreenState</name>
    <message>
        <source>没有可以打开该文件的程序</source>
        <translation>No program can open this file</translation>
    </message>
    <message>
        <source>文件不存在，可能已被删除</source>
        <translation>The file does not exist; it may have been deleted</translation>
    </message>
    <message>
        <source>没有权限打开该文件</source>
        <translation>No permission to open this file</translation>
    </message>
    <message>
        <source>打开失败：%1</source>
        <translation>Cannot open: %1</translation>
    </message>
    <message numerus="yes">
        <source>文件 · %n 项</source>
        <translation>
            <numerusform>Files · %n item</numerusform>
            <numerusform>Files · %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>图片 · %n 项</source>
        <translation>
            <numerusform>Pictures · %n item</numerusform>
            <numerusform>Pictures · %n items</numerusform>
        </translation>
    </message>
    <message>
        <source>删除失败：%1</source>
        <translation>Cannot delete: %1</translation>
    </message>
    <message>
        <source>已清理</source>
        <translation>Cleaned up</translation>
    </message>
</context>
<context>
    <name>UserKey</name>
    <message>
        <source>本地密钥已损坏</source>
        <translation>The local key is damaged</translation>
    </message>
    <message>
        <source>无法生成随机数</source>
        <translation>Cannot generate random numbers</translation>
    </message>
    <message>
        <source>无法保存本地密钥“%1”</source>
        <translation>Cannot save the local key “%1”</translation>
    </message>
</context>
</TS>
