#pragma once
// A backup's Computer.ini with every key the machine configuration reads: two machines, the
// PLC and component adapters, display and touch, cell controller, character sets, UseZip,
// hidden profiles, the adapter swap, the last local backup, authentication and a known device.

namespace qvtest {

inline constexpr char kBackupIni[] =
    "[CD1_Setup]\r\nRtsCount=2\r\n"
    "MachineType1=123\r\nMachineNumber1=4711\r\n"
    "MachineType2=456\r\nMachineNumber2=4712\r\n"
    "TcpIp=12\r\n"
    "NetworkDescription1=Intel A\r\nNetworkName1=TWinCAT Access\r\n"
    "IpAddress1=150.150.98.12\r\nSubnetMask1=255.255.0.0\r\nEnableDHCP1=0\r\n"
    "NetworkDescription2=Realtek B\r\nNetworkName2=Component Access\r\n"
    "IpAddress2=172.16.17.1\r\nSubnetMask2=255.255.255.0\r\n"
    "EnableDHCP2=0\r\n"
    "DisplayFreq=75\r\nDisplayMode=1\r\nTouchType=2\r\n"
    "ComputerName=PC-LINE-7\r\n"
    "[CellController]\r\nAddress=172.16.17.4\r\n"
    "[CharSets]\r\nExtCharSetsActive=1\r\n"
    "[Quovane]\r\nUseZip=1\r\nCntHiddenProfiles=1\r\nHiddenProfile1=Service\r\n"
    "SwapComponents=(TWinCATAdapter,ComponentAdapter)\r\n"
    "LocalHdBackupDir=D:\\Local\r\n"
    "[Authentication]\r\nType=1\r\n"
    "[KnownMacIds]\r\nCnt=1\r\nMacId1=00-11-22-33-44-55\r\n"
    "IpAddress1=172.16.17.20\r\nFunctionality1=Robot\r\n";

} // namespace qvtest
