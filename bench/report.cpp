// SPDX-License-Identifier: GPL-3.0-or-later
#include "report.h"

#include <algorithm>
#include <cstdio>

namespace parlo::bench {

// Prints each figure as one line with its ratio of ours to reference, and keeps the largest ratio
// so that finish can print and return it.
void Report::add(const Figure &figure)
{
    // A non-positive reference gives ratio 0, which never raises the worst.
    const double ratio = figure.reference > 0 ? figure.ours / figure.reference : 0;
    _worst = std::max(_worst, ratio);
    std::printf("%s ratio=%.3f ours=%.3f reference=%.3f %s\n", figure.name.c_str(), ratio, figure.ours,
                figure.reference, figure.unit.c_str());
    std::fflush(stdout);
}

double Report::finish() const
{
    std::printf("worst ratio=%.3f\n", _worst);
    return _worst;
}

} // namespace parlo::bench
