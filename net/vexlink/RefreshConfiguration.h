#pragma once

namespace ENetworkVexlink {

// Fetches the remote copy of "config.ini" and puts it in place of the file in
// the configuration folder; the manager calls it before it reads the file.
// The online service's settings, values of "SOFTWARE\Z7Izavur\Game Service" in
// the local machine's registry:
//   "ConnectURL"          the address: a format whose first "%s" takes the
//                         account name and second the game name (see
//                         FormatConnectAddress), at most 500 bytes;
//   "DefaultConfigURL"    the address of "mp.cfg", taken as it stands when
//                         "ConnectURL" is missing or empty; none by default,
//                         and without either nothing is fetched;
//   "ConfigAuthorityFile" a PEM file of the authorities that may sign the
//                         server's certificate (else the system's);
//   "ConfigTimeout"       DWORD, milliseconds the whole fetch may take (10,000).
// Only an https:// address whose certificate and host name verify is asked,
// with the game's name and version as the user agent. The answer must be
// status 200 with at most 64 KB that CheckRemoteConfiguration accepts; it is
// written beside "config.ini" and renamed over it. Anything else keeps the old
// file and logs why. True when "config.ini" was replaced.
bool RefreshConfiguration(const char* accountName);

}  // namespace ENetworkVexlink
