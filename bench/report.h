// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace parlo::bench {

// One measured figure: our code against a reference doing the same work in the same run.
struct Figure {
    std::string name;
    double ours = 0;
    double reference = 0;
    std::string unit;
};

class Report {
public:
    void add(const Figure &figure);
    // Prints the `worst ratio=R` line; returns the worst ratio seen.
    double finish() const;

private:
    double _worst = 0;
};

} // namespace parlo::bench
