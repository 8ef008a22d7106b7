#pragma once
// One item of a component kind of the components file, as the machine configuration keeps it
// (touch driver, service pack, visualisation): its type gives the section, its item number n
// the keys Item<n>, Copy<n>, Install<n>, Uninstall<n>, Driver<n>. Install and Uninstall run the
// item's programs and, on success, raise the process-wide reboot request.
//
// Values, copied whole: the machine configuration keeps its items in a list. Everything runs
// on the user-interface thread; the waits pump its messages.

#include <string>

class QVBackup;

// Set by a successful install or uninstall of an item: the PC must reboot. Only the service
// pack that reboots the PC itself clears it.
extern bool g_bComponentRebootRequired;

class QVComponent {
public:
    // The installer's time-out in seconds.
    static constexpr int kDefaultExecuteTimeout = 600;

    QVComponent();
    QVComponent(const QVComponent& p_other) = default;
    QVComponent& operator=(const QVComponent& p_other) = default;
    virtual ~QVComponent();

    // Copies the item's folder back from p_strSource into Copy<n> through the copier (a
    // restore run of one entry), then runs Install<n>. True only when the item exists, the copy
    // ended Complete and the installer succeeded (InstallerRun.h); then the reboot request is
    // raised. A missing item shows "Falsche ID"; a failed copy runs no installer. Entries the
    // copier already holds run with this one: pass an empty job.
    virtual bool Install(const std::wstring& p_strSource, QVBackup& p_copier);
    // Runs Uninstall<n>; as Install. A missing item shows "Invalid".
    bool Uninstall();
    // Runs one program to its end or time-out; false when it did not complete ("An error
    // occured!") or ended with a failure code.
    bool Execute(const std::wstring& p_strProgram);

    virtual void SetType(unsigned p_nType) { m_nType = p_nType; }
    unsigned GetType() const { return m_nType; }
    void SetItemNo(unsigned p_nItem) { m_nItemNo = p_nItem; }
    unsigned GetItemNo() const { return m_nItemNo; }
    void SetVersion(const std::wstring& p_strVersion) { m_strVersion = p_strVersion; }
    const std::wstring& GetVersion() const { return m_strVersion; }
    // The section of its own type.
    std::wstring GetSection() const;
    // Item<n> is not empty.
    bool HasItem() const;
    // Item<n> ("" when missing).
    std::wstring GetItemName() const;
    // Driver<n>: the touch driver's service name.
    std::wstring GetDriver() const;

    void SetExecuteTimeout(int p_nSeconds) { m_nExecuteTimeout = p_nSeconds; }

    // 1 "Touch", 2 "Servicepack", 3 "Control", 4 "FTP", 5 "Remote", 6 "Hmi", 9 "Dcs",
    // 11 "ExtCharset"; "" (no section: every key reads as missing) for any other type.
    static std::wstring SectionOfType(unsigned p_nType);
    // CntItems of the section (0 to 100).
    static int GetItemCount(const std::wstring& p_strSection);
    static std::wstring GetItemNameOfType(unsigned p_nType, int p_nItem);
    static bool IsRebootRequired();

protected:
    // The key of this item (prefix followed by n) in its section; "" without an item number.
    std::wstring ReadItemValue(const std::wstring& p_strPrefix) const;
    const std::wstring& GetIniPath() const { return m_strIniPath; }

    unsigned m_nType = 0;
    unsigned m_nItemNo = 0; // 1-based; 0: none
    std::wstring m_strVersion;
    std::wstring m_strIniPath;
    int m_nExecuteTimeout = kDefaultExecuteTimeout;
};
