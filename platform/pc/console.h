// platform/pc/console.h -- the text console as DOS gives it: code page 437 text out (as UTF-8
// on the host), colours and clearing (ANSI sequences only when standard output is a
// terminal), line input.
//
// The console behaves like an 80-column DOS console where programs rely on it: on a
// terminal a row filled with 80 characters ends the row even without a line end; when
// output is redirected the bytes go out as written. It also keeps the 80 x 25 text screen
// the headless machine captures in text mode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

void ConsoleWrite(std::string_view cp437);
void ConsoleWriteLine(std::string_view cp437 = {});   // text, then CR LF as DOS writes it

// Text attribute colours 0..15 as in the PC's text mode (1 blue, 7 light grey, 10 light
// green, ...).
void ConsoleSetColours(uint8_t foreground, uint8_t background);
void ConsoleClearScreen();

// Reads one line of input without its line end. false at end of input.
bool ConsoleReadLine(std::string& line);

bool ConsoleIsTerminal();

// false when a write to standard output failed; the DOS error number is then in
// DosError() (see dosfile.h).
bool ConsoleOk();

// The text screen as UTF-8, 25 lines of 80 columns with trailing blanks removed.
std::string ConsoleScreenText();
