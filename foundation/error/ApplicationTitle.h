#pragma once
// The application's title, which the message boxes of interactive errors carry.

#include <string>

void SetApplicationTitle(const std::wstring& p_strTitle);
std::wstring GetApplicationTitle(); // "Quovane" until set
