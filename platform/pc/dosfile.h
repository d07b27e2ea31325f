// platform/pc/dosfile.h -- files with DOS rules on top of POSIX.
//
// Names are matched without regard to case ("VEKTRO07.LEV" finds "Vektro07.LEV"), "\"
// separates directories like "/", and a relative name is relative to the current
// directory. Created files are written without a name (or, where the file system cannot,
// under a hidden temporary name) in the same directory and renamed into place by DosClose
// only when every write succeeded, so a failed save never destroys the file it was
// replacing and a run killed midway leaves no half-written file behind. A file without
// write permission is read-only, as DOS has it: DosCreate refuses to replace it (error 5,
// also for root), and nothing is written.
//
//
// Errors are DOS error numbers, kept by DosError() until the next file call: 2 file not
// found, 3 path not found, 4 too many open files, 5 access denied, 100 disk read error,
// 29 write fault (the data could not be synced to the disk), 101 disk write error (disk
// full), 103 file not open.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DosFile;

DosFile* DosOpen(const char* name);     // for reading; nullptr and DosError() on failure
DosFile* DosCreate(const char* name);   // for writing (replaces on close); nullptr on failure, 5 for a read-only file
// As DosCreate, but a name that is a symbolic link (to anything, or to nothing) is refused
// with error 5 and nothing is written: DosCreate writes the file a link points at.
DosFile* DosCreateNoLink(const char* name);
// Whether the directory has an entry of that name, whatever it is (a FIFO, a directory, a
// link that leads nowhere), where DosOpen says only that no file could be opened.
bool DosNameTaken(const char* name);
// The player's own directory, as the player's commands use it: $XDG_DATA_HOME/vektorwhirl
// (an absolute XDG_DATA_HOME), else ~/.local/share/vektorwhirl; made when missing. "" when
// there is none and none can be made.
std::string PlayerDirectory();
// Reads up to n bytes; returns the number read (0 at end of file or on error).
uint32_t DosRead(DosFile* file, void* buffer, uint32_t n);
// Reads one byte; -1 at end of file.
int DosReadByte(DosFile* file);
bool DosWrite(DosFile* file, const void* data, uint32_t n);
int64_t DosFileSize(DosFile* file);
// Reads the rest of a file opened for reading, at most limit bytes, into bytes. false,
// with DosError() set, when a read fails (bytes then holds what was read before).
bool DosReadAll(DosFile* file, std::vector<uint8_t>& bytes, uint32_t limit);
// Closes the file. For a created file: flushes, syncs and renames it into place; false
// (DosError() says why, the temporary is removed, the old file untouched) if any of the
// three failed.
bool DosClose(DosFile* file);
// Closes a created file without replacing anything.
void DosAbandon(DosFile* file);

int DosError();
void DosClearError();

// The host path a DOS name resolves to: an existing entry matched without regard to
// case, or the name as it would be created.
std::string DosHostPath(const char* name);

// Whether two names are one file: they are the same name without regard to case (whether
// or not the file exists yet), they resolve to the same host path without regard to the
// case of the parts not created yet, or to the same existing file (a link, or a link's
// target).
bool DosSameFile(const char* a, const char* b);

// Directory search (find first / find next): regular files of the current directory
// whose names fit 8.3 and match the pattern ("*.LEV", "?" and "*" as DOS has them)
// without regard to case. Names are returned as they are stored, sorted by character codes.
std::vector<std::string> DosFindFiles(const char* pattern);
