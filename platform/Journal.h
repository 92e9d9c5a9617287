#pragma once
// The stand-in back end keeps a journal of the calls that change the world
// outside the program's files (registry, INI entries, links, launches, sounds,
// message boxes, message pumps), one line each, in order, so tests can compare
// what a handler did with what it should have done. The Windows back end keeps
// none.
//
// Only test builds keep it (MX_TEST_SEAMS): in the programs we ship nothing is
// journalled and the calls compile to nothing.
//
// Only what took effect is journalled: a denied, failed or planned-to-fail call
// leaves no line, and reads (opening a key, querying a value) leave none. Paths
// and key paths appear as the caller spelt them; roots are HKCU and HKLM.
//   reg create HKCU\Software\Merovex                  every successful RegKey::Create
//   reg set HKCU\Software\Merovex Install_Path=C:\x   SetString; "@" names the default value
//   ini C:\windows\mx.ini [MainForm] Path=C:\x        a bare file name shows its Windows folder
//   link C:\...\Merovex.lnk -> C:\x\mx.exe (ARGS) in C:\x    only when the link file was written
//   launch mx.exe (ARGS) in C:\x show 5
//   sound C:\dist\Music.wav
#include <string>
#include <vector>

namespace mx::platform {

#ifndef MX_TEST_SEAMS
inline void JournalAppend(const std::string&) {}
#else
void JournalAppend(std::string line);
// Everything journalled since the last call, then a fresh journal.
std::vector<std::string> TakeJournal();
#endif

} // namespace mx::platform
