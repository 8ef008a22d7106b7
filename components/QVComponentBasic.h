#pragma once
// One section of the components file, with one item of it selected by name or number, whose
// keys the caller reads: the base of the FTP device client and of QVInstallable; the profile
// sections read the server shares through it.
//
// Use: ReadItems(section), then SetItemName or SetItemIndex, then GetValue("Copy") and the
// like. Without a selection (none made, an unknown name or number, an empty name) every value
// is "": nothing of another item is ever read in its place. A caller that means item 1
// selects it. The names are those of ReadItems; each GetValue reads the file anew.

#include <string>
#include <vector>

namespace Components {

class QVComponentBasic {
public:
    QVComponentBasic();
    QVComponentBasic(const QVComponentBasic& p_other) = default;
    QVComponentBasic& operator=(const QVComponentBasic& p_other) = default;
    virtual ~QVComponentBasic();

    // Stores the section, reads CntItems (0 to 100) and the names Item1 to Item<count>,
    // upper-cased (an empty name: no such item), and drops the selection.
    void ReadItems(const std::wstring& p_strSection);
    // Selects the first item whose name equals p_strName without regard to case, keeping the
    // name upper-cased; an empty or unknown name selects nothing.
    void SetItemName(const std::wstring& p_strName);
    // Selects item n (1 to the count) when it has a name; any other n selects nothing.
    void SetItemIndex(int p_nItem);
    // The key "<prefix><n>" of the selected item in the section; "" without a selection.
    std::wstring GetValue(const std::wstring& p_strPrefix) const;

    // The selected name, upper case; "" without a selection.
    const std::wstring& GetItemName() const { return m_strItemName; }
    const std::wstring& GetSection() const { return m_strSection; }
    int GetItemCount() const { return static_cast<int>(m_strItemNames.size()); }
    bool HasSelection() const { return m_bSelected; }
    // Replaces the components-file path (GetDefaultIniPath after construction).
    void SetIniFile(const std::wstring& p_strIniPath) { m_strIniFile = p_strIniPath; }
    const std::wstring& GetIniFile() const { return m_strIniFile; }

    // The program's folder + "Components.ini".
    static std::wstring GetDefaultIniPath();

private:
    void ClearSelection();

    std::wstring m_strSection;
    std::vector<std::wstring> m_strItemNames; // Item1 at [0]
    int m_nSelectedIndex = 0;                 // 0-based
    std::wstring m_strItemName;
    bool m_bSelected = false;
    std::wstring m_strIniFile;
};

} // namespace Components
