// SPDX-License-Identifier: GPL-3.0-or-later
#include "names.h"

#include <QList>
#include <algorithm>

namespace parlo::names {

std::optional<QString> normalized(const QString &typed)
{
    // Composing to NFC first means the check runs on the same form that is returned and stored. An
    // empty name passes.
    const QString name = typed.normalized(QString::NormalizationForm_C);
    const QList<uint> codePoints = name.toUcs4();
    // A valid pair of surrogates becomes one code point in `toUcs4`, so only an unpaired half can
    // show up as `Other_Surrogate`.
    const bool hidden = std::any_of(codePoints.begin(), codePoints.end(), [](uint c) {
        const QChar::Category category = QChar::category(c);
        return category == QChar::Other_Control || category == QChar::Other_Format ||
               category == QChar::Other_Surrogate;
    });
    if (hidden)
        return std::nullopt;
    return name;
}

} // namespace parlo::names
