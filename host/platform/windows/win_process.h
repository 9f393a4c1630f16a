#pragma once

// The Windows side of the process, in plain Win32 with no Qt inside, so that it compiles and links with the
// mingw-w64 cross compiler on the Linux build machines (tests/host/windows). Declared without <windows.h>.

#include <string>
#include <vector>

namespace host::windows {

// Output for diagnostics: the console of the process that started the program, or, when there is none and a
// debugger is attached, a console of its own, with the C and C++ standard streams reopened on it. True when a
// console is attached afterwards.
bool attachConsole();

// The UI thread joins a single-threaded COM apartment before the toolkit starts (the toolkit's own OLE set-up then
// finds the same apartment) and leaves it after the message loop ends.
bool enterComApartment();
void leaveComApartment();

// The process's own command line, split as the C runtime splits it, in UTF-16; the program's path first. Empty
// when the system cannot split it.
std::vector<std::u16string> commandLine();

// Milliseconds since the system created the process; negative when unknown.
double millisecondsSinceCreation();
// The process's working set in kilobytes; -1 when unknown.
long workingSetKilobytes();

} // namespace host::windows
