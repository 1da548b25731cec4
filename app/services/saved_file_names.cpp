#include "services/saved_file_names.h"

#include <QFileInfo>

namespace parlo {

std::optional<QString> safeFileName(const QString &name)
{
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString last = name.mid(cut + 1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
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
        const QString candidate = hasExtension ? path.left(dot) + number + path.mid(dot) : path + number;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return path + QStringLiteral(".1000");
}

} // namespace parlo
