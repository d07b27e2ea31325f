// platform/host/placement.cpp -- where the 320 x 200 frame goes in an output of real pixels,
// and which mouse driver position a point of that output is: shared by every machine that
// shows the frame (the window's and the browser's).
#include <algorithm>
#include <cstdint>

#include "platform/host/inside.h"
#include "platform/pc/settings.h"
#include "platform/pc/video.h"

FramePlacement PlaceFrame(int outputWidth, int outputHeight, ScaleMode scale) {
    FramePlacement r{0, 0, outputWidth, outputHeight};
    if (scale == ScaleMode::Integer) {   // whole multiples of square pixels
        int k = std::min(outputWidth / ScreenWidth, outputHeight / ScreenHeight);
        if (k < 1) k = 1;
        r.width = ScreenWidth * k;
        r.height = ScreenHeight * k;
    } else if (int64_t(outputWidth) * 3 >= int64_t(outputHeight) * 4) {   // 4:3, letterboxed
        r.height = outputHeight;
        r.width = outputHeight * 4 / 3;
    } else {
        r.width = outputWidth;
        r.height = outputWidth * 3 / 4;
    }
    r.x = (outputWidth - r.width) / 2;
    r.y = (outputHeight - r.height) / 2;
    return r;
}

void PointerToDriver(int px, int py, const FramePlacement& frame, uint16_t& x640, uint16_t& y) {
    int fx = frame.width > 0 ? int(int64_t(px - frame.x) * ScreenWidth / frame.width) : 0;
    int fy = frame.height > 0 ? int(int64_t(py - frame.y) * ScreenHeight / frame.height) : 0;
    if (px < frame.x) fx = 0;   // division truncates toward zero: the left border is column 0
    if (py < frame.y) fy = 0;
    fx = std::max(0, std::min(ScreenWidth - 1, fx));
    fy = std::max(0, std::min(ScreenHeight - 1, fy));
    x640 = uint16_t(fx * 2);
    y = uint16_t(fy);
}
