#pragma once
// The service pack (type 2): installed as any item; its "Installsp.ini" in the source folder
// tells whether its installer reboots the PC itself.

#include "components/QVComponent.h"

class QVComponentSP : public QVComponent {
public:
    // QVComponent::Install; after a success, a non-zero [Servicepack] AutoReboot of
    // "<source>\Installsp.ini" clears the reboot request (the installer reboots itself). A
    // failed install leaves the request as it was.
    bool Install(const std::wstring& p_strSource, QVBackup& p_copier) override;
};
