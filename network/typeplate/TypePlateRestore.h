#pragma once
// The two checks the restore and the start-up make of the electronic type plate, on the
// user-interface thread (both pump its messages while they wait): whether a plate is there
// but blank, and loading the plate's program into it with the restore script.
//
//   if (IsTypePlateEmpty() && Ask(L"Download program into ZE9100_DIZ?"))
//       l_nError = RunTypePlateRestoreScript();
//
// Both read Computer.ini (GetComputerIniPath): [TypePlate] Address (default "172.16.17.4"),
// [AutoInstall] TypePlatePort (default 502), [TypePlate] RestoreScript (default the program's
// folder + "RestoreZe9100_DIZ.vbs", read whole however long).

// True when the plate answers the ICMP echo but its exchange gives no valid data (a blank
// plate answers the echo without serving its registers); false when it is silent to the echo
// or holds data. Waits for the exchange in up to 60 polls of 1000 ms (machine clock), pumping
// messages, and stops as soon as it is over; a connection that fails ends the wait at once.
bool IsTypePlateEmpty();

// Runs the restore script (a ".vbs" through the script host) with a time-out of 300 s and
// waits for it in polls of 1000 ms, pumping messages, at most 600 of them. The run's error
// code: 0 none, 1 time-out, 3 already running, 4 script missing, 5 process creation failed.
int RunTypePlateRestoreScript();
