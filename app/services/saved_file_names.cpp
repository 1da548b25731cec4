// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/saved_file_names.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace parlo {

namespace {

bool isReservedDeviceName(const QString &name)
{
    // Matched against the whole stem in any case, so nul.tar.gz and "con .txt" match but CONSOLE
    // does not.
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9¹²³]|LPT[0-9¹²³])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Windows ignores the extension, and blanks before it.
    const QString stem = name.left(name.indexOf(u'.')).trimmed();
    return reserved.match(stem).hasMatch();
}

bool hasUnusableCharacter(const QString &name)
{
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) {
        // Control characters, DEL and the characters Windows forbids in names.
        return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"<>:\"|?*").contains(c);
    });
}

} // namespace

std::optional<QString> safeFileName(const QString &name)
{
    // Only what follows the last slash or backslash is kept: a/b\c.txt gives c.txt; with neither,
    // cut is -1 and the whole name stays.
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString last = name.mid(cut + 1);
    // Names ending in a dot or a blank are refused rather than trimmed.
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..") || last.endsWith(u'.') ||
        last.endsWith(u' ') || hasUnusableCharacter(last) || isReservedDeviceName(last))
        return std::nullopt;
    return last;
}

QString uniquePath(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
    const qsizetype nameStart = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot that opens the name, or leads more than seven characters, is no extension.
    const bool hasExtension = dot > nameStart && path.size() - dot <= 8;
    for (int n = 1; n <= 999; ++n) {
        const QString number = QStringLiteral("(%1)").arg(n);
        // The number goes before the extension: report.pdf becomes report(1).pdf, and a name
        // without one becomes name(1).
        const QString candidate = hasExtension ? path.left(dot) + number + path.mid(dot) : path + number;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    // With all 999 taken, the path with .1000 appended is returned.
    return path + QStringLiteral(".1000");
}

} // namespace parlo
