#pragma once
// The network-component library: it scans the machine's component network (the devices of
// win/net/Devices.h), tells the devices it knows from those it does not, makes their profiles
// and names the addresses the DHCP server is to give them.
//
//   auto l_pSuite = idll::NetworkComponentSuiteObject();
//   l_pSuite->StartScan();
//   while (l_pSuite->IsScanning()) ...;             // poll, pumping messages
//   std::shared_ptr<idll::NetworkComponentList> l_pList;
//   l_pSuite->GetUnknownComponents(l_pList);
//   for (l_pList->First(); !l_pList->IsDone();) {
//       auto l_pComponent = l_pList->GetCurrent();
//       ...
//       l_pComponent->Finish();                      // moves the list on
//   }
//
// What the library decides:
// - A device is known when it has a functionality: the one SetFunctionality gave it, else the
//   one it reports itself, else the one its MAC has in the local Computer.ini's [KnownMacIds]
//   (ExternalComponents.h; MACs compared by their bytes, whatever the spelling).
// - A known device has a profile: the name it reports for its own functionality, else the one
//   machine.ini's [Functionality <name>] gives (Devices.h), else the functionality's name.
// - Its regular address: its MAC's [KnownMacIds] address (an unknown device's too), else the
//   one it reports for its own functionality, else the one of [Functionality <name>]; empty
//   when none has one.
// - CreateProfile adds Entry<n> = the profile name to [Quovane] of the program ini
//   (GetQvnIniPath), raises CntEntries and writes the profile's section: Type = the
//   functionality, then the keys the device's description names (Profile.<key>). It does so only
//   while no listed profile and no section has that name, the list holds fewer than the 20
//   profiles the program reads, and the name and keys are texts the file holds; each refusal
//   is logged, and nothing is written then.
// - A scan takes machine.ini [Network] DeviceScanMs of the machine clock (Devices.h).
//
// Its lines go to the stream SetLoggerStream gives, under SetLogLevel's level.

#include "network/wirenode/NetworkComponentSuiteInterface.h"

#include <memory>

namespace dbg {
class LoggerStream;
}

namespace idll {

// A suite for one scan; nothing runs until StartScan.
std::shared_ptr<NetworkComponentSuiteInterface> NetworkComponentSuiteObject();
// A component bound to no scan: give it an address, then Probe.
std::shared_ptr<NetworkComponentInterface> GetNetworkComponentObject();

} // namespace idll

namespace Wirenode {

// An empty pointer detaches the library from the log.
void SetLoggerStream(const std::shared_ptr<dbg::LoggerStream>& p_pStream);
void SetLogLevel(unsigned p_nLevel);

} // namespace Wirenode
