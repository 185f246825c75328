// One timer tick: the phase's work, then the frame handed to the presenter.
#include <algorithm>
#include <climits>

#include "maze/maze.h"

const MazeMethods recordMethods = {growUniformWall, growBiasedWall, solveFromRecord,
                                   restoreGlowSquare, true};

namespace {

int64_t areaOf(const FrameArea& a) {
    return a.empty() ? 0 : int64_t(a.right - a.left + 1) * int64_t(a.bottom - a.top + 1);
}

// The pixels that going out as one area adds to sending both apart
// (negative when they overlap by more than the join adds).
int64_t joinCost(const FrameArea& a, const FrameArea& b) {
    return areaOf(a.joined(b)) - areaOf(a) - areaOf(b);
}

bool contains(const FrameArea& outer, const FrameArea& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

}  // namespace

void MazeEngine::damageFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Kept inside the frame: what lies outside is never shown, and the
    // areas' sizes stay small enough to compare.
    const FrameArea area = {std::max(left, 0), std::max(top, 0),
                            std::min(right, int32_t(mazeState.screenWidth) - 1),
                            std::min(bottom, int32_t(mazeState.screenHeight) - 1)};
    if (!area.empty()) addDamage(area);
}

void MazeEngine::addDamage(FrameArea area) {
    // Often the area is in one already (anything after the whole frame, a
    // glow over the last one); the newest areas are looked at first, as the
    // next segment of a wall or step of the walker lies beside them.
    for (int32_t i = damageCount - 1; i >= 0; --i)
        if (contains(damageAreas[i], area)) return;
    for (;;) {
        // An area that joins another is taken out and its join tried again:
        // grown, it may now lie close to a third.
        bool joined = false;
        for (int32_t i = damageCount - 1; i >= 0 && !joined; --i) {
            if (joinCost(damageAreas[i], area) > damageJoinSlack) continue;
            area = area.joined(damageAreas[i]);
            damageAreas[i] = damageAreas[--damageCount];
            joined = true;
        }
        if (joined) continue;
        if (damageCount < damageAreaLimit) {
            damageAreas[damageCount++] = area;
            return;
        }
        // All taken: of every pair, the new area's included, the one whose
        // join adds the fewest pixels becomes one area.
        int32_t bestI = 0, bestJ = damageCount;  // damageCount stands for the new area
        int64_t bestCost = INT64_MAX;
        for (int32_t i = 0; i < damageCount; ++i)
            for (int32_t j = i + 1; j <= damageCount; ++j) {
                const int64_t cost =
                    joinCost(damageAreas[i], j == damageCount ? area : damageAreas[j]);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestI = i;
                    bestJ = j;
                }
            }
        // Either way one place comes free (the one the new area takes in, or
        // the joined pair's second); the new area is placed on the next pass.
        int32_t freed = bestJ;
        if (bestJ == damageCount) {
            area = area.joined(damageAreas[bestI]);
            freed = bestI;
        } else {
            damageAreas[bestI] = damageAreas[bestI].joined(damageAreas[bestJ]);
        }
        --damageCount;
        damageAreas[freed] = damageAreas[damageCount];
    }
}

void MazeEngine::damageWholeFrame() {
    damageCount = 0;
    const FrameArea whole = {0, 0, int32_t(mazeState.screenWidth) - 1,
                             int32_t(mazeState.screenHeight) - 1};
    if (!whole.empty()) damageAreas[damageCount++] = whole;
}

void MazeEngine::mazeTick(MazeDevice device) {
    if (advanceTick()) presentFrame(device);
}

bool MazeEngine::advanceTick() {
    switch (mazePhase) {
    case MazePhase::awaitingMaze:
        // The maze is seeded elsewhere: a tick takes it once it is ready,
        // and shows it as the restart's own tick would have; before that,
        // nothing new.
        if (!elsewhere || !elsewhere->takeMaze(*this)) return false;
        if (awaitingFirstMaze) {
            awaitingFirstMaze = false;
            buildStep();
        } else {
            restarted();
        }
        break;
    case MazePhase::awaitingSolution:
        // The walker follows the solution: while it is worked out elsewhere,
        // only what is still to go out of the completion's frame goes out.
        if (!elsewhere->solutionReady(*this)) return !pendingPresentation.empty();
        mazePhase = MazePhase::walking;
        stepWalker();
        if (mazePhase == MazePhase::awaitingMaze) return false;
        break;
    case MazePhase::walking:
        stepWalker();
        if (mazePhase == MazePhase::awaitingMaze) return false;
        break;
    case MazePhase::building:
        buildStep();
        break;
    }
    return true;
}

void MazeEngine::restarted() { ++restartCount; }

void MazeEngine::makeElsewhere(MazeElsewhere* maker) {
    elsewhere = maker;
    if (!maker && mazePhase == MazePhase::awaitingSolution) mazePhase = MazePhase::walking;
}

void MazeEngine::presentFrame(MazeDevice device) {
    const int32_t width = mazeState.screenWidth, height = mazeState.screenHeight;
    // Picture row height - 1 is stored first: the start of the store.
    const uint8_t* bits = frameImage.rowPointer(height - 1);
    // Without a pixel store there is nothing to show; the next tick tries
    // again with everything changed since the last frame that went out.
    if (!bits || !framePresenter) return;
    const MazeFrame frame = {bits, width, height, frameImage.rowBytes()};
    const FrameArea nothing = {0, 0, -1, -1};
    // The areas are taken out first: the list is free for the next ticks.
    FrameArea changed[damageAreaLimit];
    int32_t count = 0;
    for (int32_t i = 0; i < damageCount; ++i) {
        const FrameArea& d = damageAreas[i];
        const FrameArea inFrame = {std::max(d.left, 0), std::max(d.top, 0),
                                   std::min(d.right, width - 1), std::min(d.bottom, height - 1)};
        if (!inFrame.empty()) changed[count++] = inFrame;
    }
    damageCount = 0;
    if (presentPixelLimit <= 0) {
        if (count == 0) framePresenter(device, frame, nothing);
        for (int32_t i = 0; i < count; ++i) framePresenter(device, frame, changed[i]);
        return;
    }
    // Large changes join the area still to go out; small ones go out now,
    // beside the next band of that area, as long as together they stay
    // within the limit. When the large change reaches above the rows still
    // to go out, this band takes those rows as well: the bands then always
    // move down, even if large changes kept coming.
    const FrameArea pendingBefore = pendingPresentation;
    int64_t smallPixels = 0;
    int32_t small = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t pixels = areaOf(changed[i]);
        if (smallPixels + pixels > presentPixelLimit) {
            pendingPresentation = pendingPresentation.joined(changed[i]);
        } else {
            smallPixels += pixels;
            changed[small++] = changed[i];
        }
    }
    int64_t rowsBack = 0;
    if (!pendingBefore.empty() && pendingPresentation.top < pendingBefore.top)
        rowsBack = pendingBefore.top - pendingPresentation.top;
    FrameArea band = nothing;
    if (!pendingPresentation.empty()) {
        // A frame that shrank since leaves nothing outside it to show.
        pendingPresentation.right = std::min(pendingPresentation.right, width - 1);
        pendingPresentation.bottom = std::min(pendingPresentation.bottom, height - 1);
        const int64_t bandWidth = std::max<int64_t>(pendingPresentation.right - pendingPresentation.left + 1, 1);
        const int64_t rows = std::max<int64_t>(presentPixelLimit / bandWidth, 1) + rowsBack;
        band = pendingPresentation;
        band.bottom = int32_t(std::min<int64_t>(band.bottom, int64_t(band.top) + rows - 1));
        pendingPresentation.top = band.bottom + 1;
        if (pendingPresentation.empty()) pendingPresentation = nothing;
    }
    // A small change that lies close enough to the band goes out with it,
    // as long as the joins add no more than a quarter of the limit;
    // otherwise each goes out on its own.
    int64_t slackLeft = presentPixelLimit / 4;
    int32_t apart = 0;
    for (int32_t i = 0; i < small; ++i) {
        const int64_t cost = band.empty() ? INT64_MAX : joinCost(band, changed[i]);
        if (cost <= slackLeft) {
            band = band.joined(changed[i]);
            slackLeft -= std::max<int64_t>(cost, 0);
        } else {
            changed[apart++] = changed[i];
        }
    }
    if (band.empty() && apart == 0) framePresenter(device, frame, nothing);
    if (!band.empty()) framePresenter(device, frame, band);
    for (int32_t i = 0; i < apart; ++i) framePresenter(device, frame, changed[i]);
}
