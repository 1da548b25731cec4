// SPDX-License-Identifier: GPL-3.0-or-later
// Owns the precompiled headers that every test program reuses.
int main()
{
    return 0;
}
