// A cell controller's reply of any bytes, taken in as the socket hands it over (in one piece
// and in pieces the input's bytes choose, the peer closing at the end), then read by the
// paths the client asks. The two ways agree; a complete reply ends with the line of its
// closing tag within 1 MiB; "param" and "param<1>" name the same element.

#include "fuzz/support/FuzzMachine.h"
#include "network/cellcontroller/BasicCellController.h"
#include "network/cellcontroller/CellControllerReply.h"
#include "network/cellcontroller/GetXmlData.h"
#include "win/text/Encoding.h"

#include <string>

namespace {

using Wiren::BasicCellController;
using Wiren::CellControllerReply;

const wchar_t* const kPaths[] = {
    BasicCellController::kResultString1, BasicCellController::kResultString2,
    BasicCellController::kResultString3, BasicCellController::kResultInt1,
    BasicCellController::kFaultString,
};

// Reads every path; the first line of the text is a path of its own as well.
void ReadValues(const std::wstring& p_strText) {
    for (const wchar_t* l_pszPath : kPaths) GetXmlData(p_strText, l_pszPath);
    const std::wstring l_strFirstLine = p_strText.substr(0, p_strText.find(L'\n'));
    if (l_strFirstLine.size() < 200) GetXmlData(p_strText, l_strFirstLine);
    QVFUZZ_CHECK(GetXmlData(p_strText, L"methodResponse;params;param;value;string") ==
                     GetXmlData(p_strText, BasicCellController::kResultString1),
                 "param and param<1> differ");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    const std::string l_strBytes = qvfuzz::Bytes(p_pData, p_nSize);
    CellControllerReply l_whole;
    l_whole.Add(l_strBytes.data(), l_strBytes.size());
    l_whole.PeerClosed();

    CellControllerReply l_pieces;
    qvfuzz::AddInPieces(l_pieces, l_strBytes, 13);
    l_pieces.PeerClosed();
    QVFUZZ_CHECK(l_whole.GetState() == l_pieces.GetState() &&
                     l_whole.GetText() == l_pieces.GetText(),
                 "the reply differs when it comes in pieces");

    if (l_whole.GetState() == CellControllerReply::State::Complete) {
        const std::wstring l_strText = l_whole.GetText();
        QVFUZZ_CHECK(l_whole.Received() <= CellControllerReply::kMaxBytes &&
                         l_whole.Received() <= l_strBytes.size(),
                     "a complete reply longer than its limit or its input");
        const size_t l_nTag = l_strText.find(L"</methodResponse>");
        QVFUZZ_CHECK(l_nTag != std::wstring::npos &&
                         l_strText.find(L'\n', l_nTag) >= l_strText.size() - 1,
                     "a complete reply that does not end with its closing tag's line");
        ReadValues(l_strText);
    }
    // The values also from whatever came, as a reader of a cut reply would see them.
    ReadValues(win::text::AnsiToWide(l_strBytes));
    return 0;
}
