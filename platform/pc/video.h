// platform/pc/video.h -- the VGA: mode switch, video memory, the DAC, the Miscellaneous
// Output register and the ROM fonts.
//
// Mode 13h opens the window (the headless machine keeps a virtual one); text mode 3 closes
// it and clears the text screen. What is in video memory is shown through the DAC's 256
// colours; the window machine presents it at safe points whenever it or the DAC changed,
// so programs that draw straight to video memory (the editor) are seen without asking,
// and palette changes show without a redraw.
#pragma once
#include <cstdint>
#include <string_view>

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr int ScreenBytes = ScreenWidth * ScreenHeight;

// BIOS video service 00h: 0x13 (320 x 200 x 256; clears video memory and loads the
// standard VGA palette) or 3 (80 x 25 text; clears the text screen).
void SetVideoMode(uint8_t mode);
uint8_t CurrentVideoMode();

// Segment A000h: 65,536 bytes, of which the first 64,000 are the 320 x 200 frame.
uint8_t* VideoMemory();

// A whole frame has been copied into video memory: show it now. A safe point; on the
// headless machine it costs VW_FRAME_TICKS ticks of virtual time.
void ShowFrame();

// The standard VGA palette that the mode 13h switch loads: 256 entries of three 6-bit
// components.
void StandardVgaPalette(uint8_t* rgb /* 768 bytes */);

// DAC: count colours from first, each three 6-bit components (0..63) red, green, blue.
void SetDacColours(uint8_t first, int count, const uint8_t* rgb);
void GetDacColours(uint8_t first, int count, uint8_t* rgb);
uint32_t DacWrites();   // number of SetDacColours calls, for tests

// Port 3C2h. Changes nothing visible; kept for tests.
void WriteMiscOutput(uint8_t value);
uint32_t MiscOutputWrites();
uint8_t MiscOutputValue();

// The title of the program's window, UTF-8 (the window machine shows it; the headless
// machine writes it into its captures). Empty gives the machine's own title back,
// "Vektorwhirl - PROGRAM".
void SetWindowTitle(std::string_view title);
