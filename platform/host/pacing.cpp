// platform/host/pacing.cpp -- frame pacing on the machine clock.
#include "platform/host/pacing.h"

#include "platform/pc/delivery.h"

uint64_t PacedDeadline(uint64_t previous, uint64_t now, uint64_t period, uint64_t tickOrigin, uint64_t tickPeriod) {
    const uint64_t target = previous + period;
    const bool fastTimer = tickPeriod > 0 && tickPeriod * 2 <= period;
    const uint64_t half = tickPeriod / 2;
    if (now >= target) {
        // Late: at once, or where the timer is fast at the next middle between two ticks,
        // so that the frames after this one count their ticks alike again.
        if (!fastTimer || now < tickOrigin + half) return now;
        return tickOrigin + (now - tickOrigin - half + tickPeriod - 1) / tickPeriod * tickPeriod + half;
    }
    if (!fastTimer || target < tickOrigin) return target;
    // The middle between two ticks nearest to target (within half a tick of it).
    const uint64_t ticks = (target - tickOrigin) / tickPeriod;
    return tickOrigin + ticks * tickPeriod + half;
}

FramePacing StartFramePacing(bool cpuPath, bool rendererVsync, int refreshRate) {
    FramePacing pacing{};
    pacing.paced = cpuPath || !rendererVsync;
    pacing.period = PitClockHz / uint32_t(refreshRate > 0 ? refreshRate : 60);
    return pacing;
}

uint64_t PaceFrame(FramePacing& pacing, uint64_t now, uint64_t tickOrigin, uint64_t tickPeriod) {
    if (!pacing.paced) return now;
    pacing.deadline = PacedDeadline(pacing.deadline, now, pacing.period, tickOrigin, tickPeriod);
    return pacing.deadline;
}
