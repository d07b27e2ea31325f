// tests/support/run_program.h -- runs a real program as a user would and collects what it
// shows: for the end-to-end tests.
#pragma once
#include <map>
#include <string>
#include <vector>

struct ProgramRun {
    int exitCode = -1;     // the exit status, or 128 + signal number
    std::string output;    // standard output
    std::string errors;    // standard error
};

// Runs program with arguments in directory, with the extra environment settings on top of
// this process's (VW_MACHINE=headless is always set unless given), feeding input on
// standard input. Gives up after timeoutSeconds (the run then has exitCode -1). With
// interruptAfterMs, the program gets SIGINT (Ctrl+C) after that many milliseconds.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory,
                      const std::map<std::string, std::string>& environment = {},
                      const std::string& input = "", int timeoutSeconds = 60, int interruptAfterMs = -1);

// As RunProgram, with no input, and the signal sent to the program once the file
// whenExists is there (a capture its script takes when it is ready for the signal).
ProgramRun RunProgramSignalled(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& directory, const std::map<std::string, std::string>& environment,
                               const std::string& whenExists, int signalNumber, int timeoutSeconds = 60);

// As RunProgramSignalled, with a second signal sent gapUs microseconds after the first
// (0: at once), as a closed terminal sends its hang-ups.
ProgramRun RunProgramSignalledTwice(const std::string& program, const std::string& directory,
                                    const std::map<std::string, std::string>& environment,
                                    const std::string& whenExists, int first, int second, int gapUs);

// A fresh empty directory under the system's temporary directory, removed by the caller
// with RemoveTree.
std::string MakeTempDir(const std::string& tag);
void RemoveTree(const std::string& path);

// Copies every file of one directory into another (the game's run directory into a test's
// own, say).
void CopyFiles(const std::string& from, const std::string& to);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Replaces whatever is at path by a FIFO (a named pipe with no writer).
bool MakeFifo(const std::string& path);

// 8-bit indexed PNG as the headless machine captures it.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;    // width * height palette indices
    std::vector<unsigned char> palette;   // 3 bytes per entry, 8-bit components
    std::string title;                    // the "Title" text: the program's window title, "" for none
};
bool ReadIndexedPng(const std::string& path, IndexedImage& image);
bool WriteIndexedPng(const std::string& path, const IndexedImage& image);

// Any PNG, as 8-bit RGBA (the installed icons, pictures of the display).
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;   // 4 bytes a pixel
};
bool ReadRgbaPng(const std::string& path, RgbaImage& image);

// Reference pictures: VW_UPDATE_REFERENCES=1 asks the tests to write them anew.
bool UpdatingReferences();
// Number of pixels whose palette index differs; -1 when the sizes differ.
int PixelsDiffering(const IndexedImage& a, const IndexedImage& b);
