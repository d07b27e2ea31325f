// editor/messagebox.h -- a small modal box that tells the user something: a few lines of
// text and an OK button, over the middle of the screen.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Box and button geometry. The box grows upwards with its text from a fixed bottom edge,
// so the OK button's rectangle is the same whatever the text.
constexpr int16_t MessageBoxX1 = 24, MessageBoxX2 = 295, MessageBoxY2 = 149;
constexpr int16_t MessageOkX = 133, MessageOkY = 129;   // "  OK  ": (133, 129)-(186, 141)
constexpr int MessageLineChars = 32;   // characters of the 8-pixel font per line
constexpr int MessageLines = 10;       // lines shown; a longer text ends in "..."

// The lines the text is shown in: words wrapped at MessageLineChars, a word longer than a
// line cut across lines, "\n" starting a new line; at most MessageLines.
std::vector<std::string> MessageBoxLines(std::string_view text);

// Shows the text, disables and hides the buttons beneath, waits until OK is clicked (or a
// close request; Enter and Escape are OK too), then puts the screen and the buttons back
// as they were.
void MessageBox(std::string_view text);

// The same box with a row of buttons in place of OK, from left to right in the order
// given, centred under the text with MessageButtonGap pixels between them; returns the
// index of the one clicked (Enter: the first; Escape: the last), or -1 when a close
// request ended the box. With the single label "  OK  " it is MessageBox.
constexpr int16_t MessageButtonGap = 8;
int MessageBoxChoice(std::string_view text, std::span<const std::string_view> labels);
