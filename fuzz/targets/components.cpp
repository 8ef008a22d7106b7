// The components file of any bytes, beside the program, read by every kind's section: the item
// counts, the items selected by number and by name, their programs and keys, the touch items'
// screen counts, and the touch type of a SOFTWARE.TXT and the version of an InstallSp.ini of the
// same bytes (which then hold the very names the file gives). A selection reads its own item's
// keys and nothing of another.

#include "components/ComponentsFile.h"
#include "components/QVComponentBasic.h"
#include "components/QVComponentTouch.h"
#include "components/Servicepack.h"
#include "fuzz/support/FuzzMachine.h"
#include "win/text/Encoding.h"

#include <string>

namespace {

// Items looked at per section: enough to reach every path of a selection. Every file read
// is a read of the whole file, so the kinds are the touch driver (keys of its own), the
// service pack, one of the kinds that are only items, and a type without a section.
constexpr int kItemsLooked = 3;
const unsigned kTypes[] = {1, 2, 4, 7};

void ReadSection(unsigned p_nType) {
    const std::wstring l_strSection = QVComponent::SectionOfType(p_nType);
    Components::QVComponentBasic l_basic;
    l_basic.ReadItems(l_strSection);
    const int l_nCount = l_basic.GetItemCount();
    QVFUZZ_CHECK(l_nCount >= 0 && l_nCount <= Components::kMaxItems, "an item count out of range");
    QVFUZZ_CHECK(l_nCount == QVComponent::GetItemCount(l_strSection),
                 "two readers of one section count differently");
    for (int l_n = 0; l_n <= l_nCount + 1 && l_n <= kItemsLooked; ++l_n) {
        l_basic.SetItemIndex(l_n);
        const std::wstring l_strName = QVComponent::GetItemNameOfType(p_nType, l_n);
        const bool l_bItem = l_n >= 1 && l_n <= l_nCount && !l_strName.empty();
        QVFUZZ_CHECK(l_basic.HasSelection() == l_bItem, "a selection of an item that is not there");
        if (!l_bItem) {
            QVFUZZ_CHECK(l_basic.GetValue(L"Copy").empty(), "a value without a selection");
        } else {
            QVFUZZ_CHECK(l_basic.GetItemName() == win::text::ToUpper(l_strName) &&
                             l_basic.GetValue(L"Item") == l_strName,
                         "a selection by number reads another item");
            l_basic.GetValue(L"Install");
            l_basic.GetValue(L"Uninstall");
            l_basic.SetItemName(l_strName);
            QVFUZZ_CHECK(l_basic.HasSelection() &&
                             l_basic.GetItemName() == win::text::ToUpper(l_strName),
                         "an item's own name does not select it");
        }

        QVComponent l_component;
        l_component.SetType(p_nType);
        l_component.SetItemNo(static_cast<unsigned>(l_n));
        QVFUZZ_CHECK(l_component.HasItem() == (l_n >= 1 && !l_strName.empty()),
                     "an item is there and not there");
        l_component.GetDriver();
        if (p_nType == 1) {
            QVComponentTouch l_touch;
            l_touch.SetItemNo(static_cast<unsigned>(l_n));
            l_touch.GetScreenCount();
            l_touch.GetRegistryScreenCount();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    qvtest::TestMachine& l_machine = qvfuzz::Machine();
    const std::string l_bytes = qvfuzz::Bytes(p_pData, p_nSize);
    l_machine.WriteFile(L"C:\\Quovane\\Components.ini", l_bytes);
    l_machine.WriteFile(L"C:\\Quovane\\SOFTWARE.TXT", l_bytes);
    l_machine.WriteFile(L"C:\\Quovane\\InstallSp.ini", l_bytes);

    for (unsigned l_nType : kTypes) ReadSection(l_nType);
    const int l_nTouchType =
        QVComponentTouch::GetTouchTypeFromSoftwareTxt(L"C:\\Quovane\\Computer.ini");
    // "ELO (2TS)" in the text is type 2 whatever the items.
    QVFUZZ_CHECK(l_nTouchType == 2 ||
                     (l_nTouchType >= 0 && l_nTouchType <= QVComponentTouch::GetTouchItemCount()),
                 "a touch type that is no touch item");
    cfg::Servicepack l_pack(L"C:\\Quovane");
    const GVersionInfo l_version = l_pack.GetVersion();
    if (l_version.IsValid())
        QVFUZZ_CHECK(GVersionInfo(l_version.ToString()) == l_version,
                     "a service pack's version does not read back");
    return 0;
}
