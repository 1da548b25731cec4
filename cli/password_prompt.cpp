// SPDX-License-Identifier: GPL-3.0-or-later
#include "password_prompt.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace parlo::cli {

namespace {

// Echo stays off while it lives, so the password never shows on the screen.
class HiddenInput {
public:
    // Fails when standard input is no terminal; then nothing is changed, and nothing is restored.
    HiddenInput()
    {
        _active = ::tcgetattr(STDIN_FILENO, &_saved) == 0;
        if (!_active)
            return;
        termios quiet = _saved;
        // Only echo goes; line editing stays, so getline still returns at Enter.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~HiddenInput()
    {
        if (_active)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &_saved);
    }
    HiddenInput(const HiddenInput &) = delete;
    HiddenInput &operator=(const HiddenInput &) = delete;

private:
    termios _saved{};
    bool _active = false;
};

std::string readLine()
{
    std::string line;
    std::getline(std::cin, line);
    // getline splits on LF only, so a CRLF line still ends in CR here.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

QString readPassword()
{
    if (!::isatty(STDIN_FILENO))
        return QString::fromStdString(readLine());
    std::fputs("密码：", stderr);
    std::fflush(stderr);
    std::string line;
    {
        // The scope restores echo before the newline below, even if reading throws.
        const HiddenInput hidden;
        line = readLine();
    }
    // Enter was not echoed, so this moves the cursor past the prompt line.
    std::fputs("\n", stderr);
    return QString::fromStdString(line);
}

} // namespace parlo::cli
