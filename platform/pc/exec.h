// platform/pc/exec.h -- another program of the suite started from this one and waited for
// (DOS function 4Bh, "load and execute"), in a scratch directory of its own.
//
// The editor's play-test runs the game this way. The child runs on the same kind of
// machine as its parent: on the window machine in a window of its own (the parent's is
// hidden meanwhile and shown again, as it was, when the child ends); on the headless
// machine headless, while the parent's virtual clock stands still, so a run stays exactly
// repeatable. The child gets the parent's environment without VW_SCRIPT, VW_RECORD and
// VW_TICK_LIMIT: its script is VW_CHILD_SCRIPT and its tick limit VW_CHILD_TICK_LIMIT when
// given (on the headless machine it otherwise takes its parent's tick limit, so a child
// without a script ends too).
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The host path of the suite's program `name` in the directory this program was started
// from (VEKTRO beside worldedit in build/bin or libexec/vektorwhirl); "" when there is no
// such program there.
std::string SuiteProgramPath(std::string_view name);

// A new directory under the system's temporary directory that shows the current one: a
// symbolic link to every entry of the current directory, except those whose names match
// `except` without regard to case. Returns its host path, "" and a reason when it cannot
// be made (nothing is left behind then).
std::string MakeScratchDirectory(std::string_view except, std::string& why);

// Removes the scratch directory with everything in it; the links go, never what they
// point to.
void RemoveScratchDirectory(const std::string& path);

// Removes the scratch directories that programs of this user left when they died (their
// names carry the program's process number, and no such process runs any more).
void RemoveStaleScratchDirectories();

// Starts the program with these arguments in the directory and waits until it has ended.
// Returns its exit code (128 + the signal number when a signal ended it, and why then
// says which: "it was ended by signal 9 (Killed)"), or -1 with a reason when it could not
// be started. The child ends with this program: it gets SIGTERM when this one dies. A request to end this program (SIGTERM, Ctrl+C)
// that comes meanwhile is passed on to the child, and seen here once it has ended.
int RunChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory, std::string& why);
