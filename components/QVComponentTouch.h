#pragma once
// The touch driver (type 1, whatever SetType is given): the number of screens its item serves,
// the number the installed driver is set up for, and the touch type a SOFTWARE.TXT names.

#include "components/QVComponent.h"

#include <string>

class QVComponentTouch : public QVComponent {
public:
    QVComponentTouch();

    void SetType(unsigned p_nType) override;

    // NumberOfScreens<n> read as a decimal number, the fraction cut off ("2.9" is 2); 0 when
    // missing.
    int GetScreenCount() const;
    // The REG_DWORD that NumberOfScreensHKEY<n>, NumberOfScreensKey<n> and
    // NumberOfScreensValue<n> name; 0 when it cannot be read.
    int GetRegistryScreenCount() const;

    // [Touch] CntItems.
    static int GetTouchItemCount();
    // The touch item whose name the SOFTWARE.TXT of the computer file holds: the file beside
    // it ("...\Computer.ini" or "...\Computer.txt" -> "...\SOFTWARE.TXT"), else
    // "C:\SOFTWARE.TXT". Empty names are skipped and the longest name found wins (on a tie the
    // lower number), so that "ELO" does not take the text of a longer item that begins with
    // it. A text holding "ELO (2TS)" is type 2. 0 without a file or a match.
    static int GetTouchTypeFromSoftwareTxt(const std::wstring& p_strComputerFile);
};
