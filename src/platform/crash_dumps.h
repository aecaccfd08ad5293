#pragma once

namespace mirvak {

// Keeps the memory of this process out of crash dumps: a dump would put the vault key, the
// phrase or the session token on disk in the clear. Called first thing at start, before any of
// them exists; the processes started later (the web view's) inherit the zero size limit.
//
// Linux: the core file size limit, soft and hard, becomes 0 (an unprivileged process cannot
// raise it again), and the process is marked not dumpable, which also keeps other processes of
// the same user from attaching to it or reading its memory.
// Windows: no minidump writer of our own; WerAddExcludedApplication(<our executable>, FALSE)
// keeps Windows Error Reporting from collecting a dump, and SetErrorMode(SEM_FAILCRITICALERRORS
// | SEM_NOGPFAULTERRORBOX) drops the fault dialog that would offer to send one.
//
// Best effort: lowering a limit and clearing the flag do not fail for the process itself.
void forbid_crash_dumps();

}  // namespace mirvak
