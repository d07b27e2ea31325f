// editor/messagebox.cpp -- the modal message box, made of the button toolkit like the
// file dialog: the covered screen is kept in a screen block and put back on OK.
#include "editor/messagebox.h"

#include "editor/buttons.h"
#include "editor/filedialog.h"
#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "gfx/text.h"

namespace {

constexpr uint8_t Black = 0;
constexpr uint8_t LightGrey = 7;
constexpr int16_t Margin = 8;        // between the frame and the text, and the text and OK
constexpr int16_t TextX = MessageBoxX1 + Margin;
constexpr int16_t LineSpacing = 10;

// The top edge of a box of `lines` lines: the text, a margin, then the OK button.
int16_t BoxTop(size_t lines) {
    return int16_t(MessageOkY - Margin - (LineSpacing * int(lines) - 2) - Margin);
}

constexpr int MaxChoices = 4;   // buttons a box can have
bool messageDone;               // a button was clicked: ends the box's modal loop
int messageChoice;              // the index of the button clicked
int messageChoices;             // buttons of the box shown

void Choose(int index) {
    messageChoice = index;
    messageDone = true;
}

void ChooseFirst() { Choose(0); }
void ChooseSecond() { Choose(1); }
void ChooseThird() { Choose(2); }
void ChooseFourth() { Choose(3); }
constexpr ButtonAction ChoiceActions[MaxChoices] = {ChooseFirst, ChooseSecond, ChooseThird, ChooseFourth};

void ChooseLast() { Choose(messageChoices - 1); }

constexpr KeyBinding MessageKeys[] = {
    {KeyEnter, 0, ChooseFirst},
    {KeyEscape, 0, ChooseLast},
};

}  // namespace

std::vector<std::string> MessageBoxLines(std::string_view text) {
    std::vector<std::string> lines(1);
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            lines.emplace_back();
            ++at;
            continue;
        }
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        std::string_view word = text.substr(at, end - at);
        at = end;
        // A word goes on the current line if it fits there, else on a new one; a word
        // longer than a line is cut across lines.
        while (!word.empty()) {
            std::string& line = lines.back();
            const size_t used = line.empty() ? 0 : line.size() + 1;   // with the blank before the word
            if (used + word.size() <= size_t(MessageLineChars)) {
                if (!line.empty()) line += ' ';
                line += word;
                break;
            }
            if (word.size() > size_t(MessageLineChars) && used < size_t(MessageLineChars)) {
                const size_t take = MessageLineChars - used;
                if (!line.empty()) line += ' ';
                line += word.substr(0, take);
                word.remove_prefix(take);
                continue;
            }
            lines.emplace_back();
        }
    }
    if (lines.size() > size_t(MessageLines)) {
        lines.resize(MessageLines);
        std::string& last = lines.back();
        if (last.size() > size_t(MessageLineChars - 3)) last.resize(MessageLineChars - 3);
        last += "...";
    }
    return lines;
}

void MessageBox(std::string_view text) {
    const std::string_view ok[] = {"  OK  "};
    MessageBoxChoice(text, ok);
}

int MessageBoxChoice(std::string_view text, std::span<const std::string_view> labels) {
    if (labels.size() > size_t(MaxChoices)) labels = labels.first(MaxChoices);
    const std::vector<std::string> lines = MessageBoxLines(text);
    const int16_t top = BoxTop(lines.size());
    const uint16_t width = uint16_t(MessageBoxX2 - MessageBoxX1 + 1);
    const uint16_t height = uint16_t(MessageBoxY2 - top + 1);
    ScreenBlock* covered = NewScreenBlock(width, height);
    GetScreenBlock(covered, MessageBoxX1, top);
    const uint8_t callerCorner = GetButtonCornerColour();
    SetButtonCornerColour(LightGrey);

    messageDone = false;
    DisableAllButtons();
    HideAllButtons();
    MouseHide();
    FillBox(MessageBoxX1, top, MessageBoxX2, MessageBoxY2, LightGrey);
    DrawBevel(MessageBoxX1, top, MessageBoxX2, MessageBoxY2, true);
    DrawBevel(int16_t(MessageBoxX1 + 1), int16_t(top + 1), int16_t(MessageBoxX2 - 1), int16_t(MessageBoxY2 - 1), true);
    SetTextBackground(0);
    SelectFont(8);
    for (size_t k = 0; k < lines.size(); ++k)
        DrawText(TextX, int16_t(top + Margin + LineSpacing * int(k)), lines[k], Black);
    // The buttons side by side, centred on the box as the one OK button is.
    int buttonsWidth = 8 * (int(labels.size()) - 1);
    for (std::string_view label : labels) buttonsWidth += 8 * int(label.size()) + 6;
    int16_t x = int16_t(MessageOkX + 27 - buttonsWidth / 2);
    int16_t indexes[MaxChoices];
    for (size_t k = 0; k < labels.size(); ++k) {
        indexes[k] = AddTextButton(labels[k], 8, Black, x, MessageOkY, ChoiceActions[k]);
        x = int16_t(x + 8 * int(labels[k].size()) + 6 + 8);
    }
    messageChoices = int(labels.size());
    messageChoice = -1;
    MouseShow();
    PollButtonsUntil(messageDone, MessageKeys);

    for (size_t k = 0; k < labels.size(); ++k) FreeButton(indexes[k]);
    MouseHide();
    EnableAllButtons();
    PutScreenBlock(covered, MessageBoxX1, top);
    FreeScreenBlock(covered);
    ShowAllButtons();
    MouseShow();
    SetButtonCornerColour(callerCorner);
    return messageDone ? messageChoice : -1;
}
