#pragma once
// User-visible texts: English texts looked up in the translation file "English.ini", section
// "Values", under a key made from the text. A text not yet there is added with itself as
// value, so that the file collects every text shown and a translator only edits values.

#include "win/core/Types.h"

#include <string>

// The text to show for the English text.
std::wstring Translate(const std::wstring& p_strEnglish);
// "IDS_" + the text upper-cased, without filler words and punctuation, cut to 32 characters.
std::wstring MakeTranslationKey(const std::wstring& p_strEnglish);
// "English.ini" in the folder of g_strProgramIniPath, in lower case; empty (no file: Translate
// gives the English text) when the program ini is itself named so.
std::wstring GetTranslationFilePath();

// A text of the program's string table; empty when the id is unknown.
std::wstring LoadResourceString(win::UINT p_uId);
