// platform/console.cpp -- the DOS text console on a host terminal or pipe.
//
// Text from the programs is code page 437 with CR LF line ends. It goes out as UTF-8 with
// "\n" line ends: CR LF becomes one "\n", a lone CR is dropped. On a terminal the console
// also keeps the column and ends a row that a printable character filled to 80 columns,
// as the 80-column DOS console does; a CR LF right after such a row still gives its own
// line end, so a full row followed by CR LF leaves an empty row, as on DOS. Redirected
// output gets the bytes as written. Colours and clearing are ANSI sequences, written only
// to a terminal.
//
// Beside the host output the console keeps an 80 x 25 text screen as DOS would show it
// (the headless machine captures it in text mode).
//
// Sections: [Code page 437] [Translation] [Text screen] [Output] [Input]
#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/machine.h"

//-----------------------------------------------------------------------------
// [Code page 437]
//-----------------------------------------------------------------------------
namespace {
constexpr char16_t Cp437Table[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,   // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,   // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,   // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,   // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,   // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,   // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,   // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,   // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,   // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,   // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,   // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,   // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,   // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,   // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,   // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,   // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
static_assert(sizeof Cp437Table / sizeof Cp437Table[0] == 256, "one entry per character");

constexpr int ConsoleColumns = 80;
constexpr int ConsoleRows = 25;
}  // namespace

char32_t Cp437ToUnicode(uint8_t c) {
    return Cp437Table[c];
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char ch : cp437) AppendUtf8(out, Cp437ToUnicode(uint8_t(ch)));
    return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const uint8_t b = uint8_t(utf8[i]);
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        }
        int length = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
        char32_t c = length == 4 ? (b & 0x07) : length == 3 ? (b & 0x0F) : (b & 0x1F);
        bool valid = length != 0 && i + size_t(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const uint8_t next = uint8_t(utf8[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {   // not UTF-8: the byte is taken as it is
            out += char(b);
            ++i;
            continue;
        }
        char found = '?';
        for (int k = 0x80; k < 256; ++k)
            if (Cp437Table[k] == c) found = char(k);
        for (int k = 1; k < 0x20 && found == '?'; ++k)
            if (Cp437Table[k] == c) found = char(k);
        if (c == 0x2302) found = char(0x7F);
        out += found;
        i += size_t(length);
    }
    return out;
}

//-----------------------------------------------------------------------------
// [Translation]
//-----------------------------------------------------------------------------
std::string TranslateConsoleText(std::string_view cp437, bool terminal, int& column) {
    std::string out;
    out.reserve(cp437.size() + 8);
    for (char ch : cp437) {
        const uint8_t c = uint8_t(ch);
        switch (c) {
        case 0x0D:   // the host's line end is LF alone
            break;
        case 0x0A:
            out += '\n';
            column = 0;
            break;
        case 0x00:
            out += '\0';
            break;
        case 0x07:
            out += '\a';
            break;
        case 0x08:
            out += '\b';
            if (column > 0) --column;
            break;
        case 0x09:   // a tab stops at the last column at the latest
            out += '\t';
            column = (column / 8 + 1) * 8;
            if (column > ConsoleColumns - 1) column = ConsoleColumns - 1;
            break;
        default:
            AppendUtf8(out, Cp437ToUnicode(c));
            if (++column >= ConsoleColumns) {
                if (terminal) out += '\n';
                column = 0;
            }
            break;
        }
    }
    return out;
}

//-----------------------------------------------------------------------------
// [Text screen]
//-----------------------------------------------------------------------------
namespace {
uint8_t screenCells[ConsoleRows][ConsoleColumns];   // the text screen, code page 437
int cursorRow;        // the text screen's cursor row 0..24
int cursorColumn;     // and column 0..79
bool screenCleared;   // screenCells has been filled with blanks once

void ScreenPrepare() {
    if (screenCleared) return;
    screenCleared = true;
    memset(screenCells, ' ', sizeof screenCells);
}

void ScreenNewLine() {
    if (++cursorRow < ConsoleRows) return;
    memmove(screenCells[0], screenCells[1], sizeof screenCells - sizeof screenCells[0]);
    memset(screenCells[ConsoleRows - 1], ' ', ConsoleColumns);
    cursorRow = ConsoleRows - 1;
}

void ScreenWrite(std::string_view cp437) {
    ScreenPrepare();
    for (char ch : cp437) {
        const uint8_t c = uint8_t(ch);
        switch (c) {
        case 0x0D: cursorColumn = 0; break;
        case 0x0A: ScreenNewLine(); break;
        case 0x07: case 0x00: break;
        case 0x08:
            if (cursorColumn > 0) --cursorColumn;
            break;
        case 0x09:
            do {
                screenCells[cursorRow][cursorColumn++] = ' ';
            } while (cursorColumn % 8 != 0 && cursorColumn < ConsoleColumns);
            break;
        default:
            screenCells[cursorRow][cursorColumn++] = c;
            break;
        }
        if (cursorColumn >= ConsoleColumns) {
            cursorColumn = 0;
            ScreenNewLine();
        }
    }
}
}  // namespace

void ConsoleScreenClear() {
    screenCleared = false;
    ScreenPrepare();
    cursorRow = 0;
    cursorColumn = 0;
}

std::string ConsoleScreenText() {
    ScreenPrepare();
    std::string text;
    std::string pendingLines;   // empty lines kept back until something follows them
    for (int row = 0; row < ConsoleRows; ++row) {
        int end = ConsoleColumns;
        while (end > 0 && screenCells[row][end - 1] == ' ') --end;
        if (end == 0) {
            pendingLines += '\n';
            continue;
        }
        text += pendingLines;
        pendingLines.clear();
        for (int col = 0; col < end; ++col) {
            const uint8_t c = screenCells[row][col];
            AppendUtf8(text, c == 0 ? U' ' : Cp437ToUnicode(c));
        }
        text += '\n';
    }
    return text;
}

//-----------------------------------------------------------------------------
// [Output]
//-----------------------------------------------------------------------------
namespace {
bool terminalKnown;       // outputIsTerminal has been worked out
bool outputIsTerminal;    // standard output is a terminal
int hostColumn;           // the terminal's column as our output left it
bool outputOk = true;     // no write to standard output has failed
bool coloursChanged;      // an SGR sequence was written: reset it at the end

bool Terminal() {
    if (!terminalKnown) {
        terminalKnown = true;
        outputIsTerminal = isatty(STDOUT_FILENO) != 0;
    }
    return outputIsTerminal;
}

void HostWrite(const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd wait{STDOUT_FILENO, POLLOUT, 0};
            poll(&wait, 1, 100);
            continue;
        }
        if (n <= 0) {
            outputOk = false;
            SetDosError(101);
            return;
        }
        p += n;
        left -= size_t(n);
    }
}

// Console calls are safe points and see Ctrl+C.
void ConsoleSafePoint() {
    ServiceInterrupts();
    CheckBreak();
}
}  // namespace

void ConsoleWriteDirect(std::string_view cp437) {
    ScreenWrite(cp437);
    const std::string out = TranslateConsoleText(cp437, Terminal(), hostColumn);
    if (!out.empty()) HostWrite(out);
}

void ConsoleWrite(std::string_view cp437) {
    ConsoleSafePoint();
    ConsoleWriteDirect(cp437);
}

void ConsoleWriteLine(std::string_view cp437) {
    ConsoleSafePoint();
    std::string line(cp437);
    line += "\r\n";
    ConsoleWriteDirect(line);
}

void ConsoleSetColours(uint8_t foreground, uint8_t background) {
    ConsoleSafePoint();
    if (!Terminal()) return;
    // PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI's.
    constexpr int AnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int fg = (foreground & 8 ? 90 : 30) + AnsiOf[foreground & 7];
    const int bg = (background & 8 ? 100 : 40) + AnsiOf[background & 7];
    char sequence[32];
    snprintf(sequence, sizeof sequence, "\x1b[0;%d;%dm", fg, bg);
    coloursChanged = true;
    HostWrite(sequence);
}

void ConsoleClearScreen() {
    ConsoleSafePoint();
    ConsoleScreenClear();
    if (!Terminal()) return;
    hostColumn = 0;
    HostWrite("\x1b[2J\x1b[H");
}

bool ConsoleIsTerminal() {
    return Terminal();
}

bool ConsoleOk() {
    return outputOk;
}

void ConsoleShutdown() {
    if (coloursChanged && Terminal()) {
        coloursChanged = false;
        HostWrite("\x1b[0m");
    }
}

//-----------------------------------------------------------------------------
// [Input]
//-----------------------------------------------------------------------------
namespace {
std::string inputBuffer;   // bytes read from standard input and not yet taken
bool inputEnded;           // standard input reached its end

// Reads more input, waking for Ctrl+C. false at the end of input or on an error.
bool ReadMoreInput() {
    sigset_t breaks, previous;
    sigemptyset(&breaks);
    sigaddset(&breaks, SIGINT);
    sigaddset(&breaks, SIGTERM);
    for (;;) {
        // With the break signals held back, look at the flag, then wait with them let
        // through: a Ctrl+C between the two cannot be missed.
        sigprocmask(SIG_BLOCK, &breaks, &previous);
        if (BreakPending() && BreakChecking()) {
            sigprocmask(SIG_SETMASK, &previous, nullptr);
            CheckBreak();
        }
        pollfd wait{STDIN_FILENO, POLLIN, 0};
        const int ready = ppoll(&wait, 1, nullptr, &previous);
        const int pollError = errno;
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (ready < 0) {
            if (pollError == EINTR) continue;
            SetDosError(100);
            return false;
        }
        char chunk[4096];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            SetDosError(100);
            return false;
        }
        if (n == 0) {
            inputEnded = true;
            return false;
        }
        inputBuffer.append(chunk, size_t(n));
        return true;
    }
}
}  // namespace

bool ConsoleReadLine(std::string& line) {
    ConsoleSafePoint();
    for (;;) {
        const size_t end = inputBuffer.find('\n');
        if (end != std::string::npos) {
            line = inputBuffer.substr(0, end);
            inputBuffer.erase(0, end + 1);
            break;
        }
        if (inputEnded || !ReadMoreInput()) {
            if (inputBuffer.empty()) return false;
            line = inputBuffer;   // a last line without a line end
            inputBuffer.clear();
            break;
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Utf8ToCp437(line);
    // DOS echoes what was typed, with the line end, onto the screen.
    ScreenWrite(line);
    ScreenWrite("\r\n");
    if (isatty(STDIN_FILENO)) hostColumn = 0;
    return true;
}

void ConsoleResetForTests(bool terminal) {
    terminalKnown = true;
    outputIsTerminal = terminal;
    hostColumn = 0;
    outputOk = true;
    coloursChanged = false;
    inputBuffer.clear();
    inputEnded = false;
    ConsoleScreenClear();
}
