#pragma once
// The unattended flag and answer: the command-line save and restore modes set the flag; while
// it is set, interactive errors show nothing and return the answer, which every caller takes
// as consent to go on.

extern bool g_bUnattended;
extern int g_nUnattendedAnswer; // 1, the identifier of an OK button
