#pragma once
// A value out of an XML text by a path of element names, as the cell controller's replies are
// read:
//
//   GetXmlData(l_strReply, L"methodResponse;params;param<2>;value;string") // second result
//
// The path's names are split at ";", ",", CR and LF. The first names the root; each further
// one is searched among the children of the element found before. "name<n>" is the n-th
// element of that name there ("name" the first). The result is the last element's text, its
// entities decoded; empty when the text is not well-formed, a name is not found, n is below 1,
// or the element holds elements.

#include <string>

std::wstring GetXmlData(const std::wstring& p_strXml, const std::wstring& p_strPath);
