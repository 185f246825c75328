// Starting a maze and growing walls by wall walks.
//
// The walk under way never touches the image: its posts are recorded in the
// post record, where every candidate and trap test reads one byte, and a
// walk that traps itself is erased by clearing just its own posts. Only a
// committed walk is drawn, white, one line per segment. The frame after each
// walk is exactly the one that drawing the walk red and recolouring it gives.
#include <algorithm>

#include "maze/maze.h"

using namespace lattice;

void MazeEngine::drawWall(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t red,
                          int32_t green, int32_t blue) {
    frameImage.drawLine(x0, y0, x1, y1, red, green, blue);
    damageFrame(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    if (record.mirror) record.mirror->drawLine(x0, y0, x1, y1, red, green, blue);
}

void MazeEngine::resetRecord() {
    const MazeState& s = mazeState;
    const int32_t across = record.across = s.columns + 1;
    std::vector<uint8_t>& posts = record.posts;
    posts.assign(size_t(across) * size_t(s.rows + 1), postEmpty);
    // A walk visits each interior post at most once before it commits or
    // is erased, plus the step onto the wall it joins.
    record.steps.resize(size_t(s.columns) * size_t(s.rows) + 1);
    for (int32_t i = 0; i <= s.columns; ++i) {
        const uint8_t right = i < s.columns ? wallRight : 0;
        posts[size_t(i)] = postWall | right;
        posts[size_t(s.rows) * size_t(across) + size_t(i)] = postWall | right;
    }
    for (int32_t j = 0; j <= s.rows; ++j) {
        const uint8_t down = j < s.rows ? wallDown : 0;
        posts[size_t(j) * size_t(across)] |= postWall | down;
        posts[size_t(j) * size_t(across) + size_t(s.columns)] |= postWall | down;
    }
    record.valid = true;
}

int32_t MazeEngine::redAt(int32_t x, int32_t y) const {
    const MazeState& s = mazeState;
    const int32_t dx = x - s.marginX, dy = y - s.marginY;
    if (record.valid && dx >= 0 && dy >= 0 && dx % s.cellPitch == 0 && dy % s.cellPitch == 0 &&
        dx / s.cellPitch <= s.columns && dy / s.cellPitch <= s.rows) {
        const uint8_t colour =
            record.posts[size_t(dy / s.cellPitch) * size_t(record.across) + size_t(dx / s.cellPitch)] &
            postColourMask;
        return colour == postEmpty ? 0 : 255;
    }
    int32_t r = 0, g = 0, b = 0;
    frameImage.pixelRgb(x, y, r, g, b);
    return r;
}

namespace {

// Direction rules, drawing from a local copy of the generator state: 0 right,
// 1 left, 2 down, 3 up. A pick among four is the value's top two bits.
struct UniformRule {
    static inline int32_t draw(uint32_t& state) { return int32_t(nextRandomValue(state) >> 13); }
};
struct BiasedRule {
    // unitRandom() >= 0.9 exactly when the 15-bit value is at least 29492.
    static inline int32_t draw(uint32_t& state) {
        const bool biased = nextRandomValue(state) >= 29492;
        const int32_t k = int32_t(nextRandomValue(state) >> 13);
        return biased && k == 1 ? 0 : k;
    }
};

// Draws the committed walk white and records its posts and walls.
void commit(MazeEngine& e, int32_t stepCount, const int32_t offsets[4]) {
    const MazeState& s = e.mazeState;
    const int32_t across = e.record.across;
    uint8_t* post = e.record.posts.data();
    const int32_t* steps = e.record.steps.data();
    auto postX = [&](int32_t index) { return s.marginX + (index % across) * s.cellPitch; };
    auto postY = [&](int32_t index) { return s.marginY + (index / across) * s.cellPitch; };
    for (int32_t k = 0; k < stepCount; ++k) {
        const int32_t from = steps[k] >> 2, code = steps[k] & 3;
        const int32_t to = from + offsets[code];
        post[from] = uint8_t((post[from] & ~postColourMask) | postWall);
        switch (code) {
            case 0: post[from] |= wallRight; break;
            case 1: post[to] |= wallRight; break;
            case 2: post[from] |= wallDown; break;
            default: post[to] |= wallDown; break;
        }
        e.drawWall(postX(from), postY(from), postX(to), postY(to), 255, 255, 255);
    }
}

// A seed walk (budgeted) or a build walk (always ends: it starts on the
// border's side of the maze).
template <typename Rule, bool seed>
void growWall(MazeEngine& e) {
    MazeState& s = e.mazeState;
    // Locals, so that the byte stores into the record below, which may alias
    // anything, do not force them to be read again on every draw.
    const int32_t across = e.record.across;
    const int32_t offsets[4] = {1, -1, across, -across};
    uint8_t* post = e.record.posts.data();
    int32_t* walk = e.record.steps.data();
    const int32_t start = ((s.scanY - s.marginY) / s.cellPitch) * across + (s.scanX - s.marginX) / s.cellPitch;
    int32_t head = ((s.headY - s.marginY) / s.cellPitch) * across + (s.headX - s.marginX) / s.cellPitch;
    int32_t count = 0;
    uint64_t draws = 0;
    uint32_t state = e.randomGeneratorState;
    const uint64_t drawsLeft = seed ? e.seedDrawsLeft : 0;
    bool spent = false;
    // One direction draw per pass. Whether a candidate is refused (it is on
    // the walk) or taken (it is empty) is a coin toss that a branch would
    // mispredict, so both are done without one: the candidate is marked as
    // walk either way (a refused one already is), the step is written and
    // counted only when taken, and the head moves by a conditional move. The
    // trap test runs on every pass; after a refusal the head and its
    // neighbours are unchanged, so it gives what it gave before, as the
    // walk's rule needs. The start post is marked from the outset: until the
    // first step only its neighbours are looked at, so marking it early
    // changes no test.
    post[start] = postWalk;
    for (;;) {
        const int32_t code = Rule::draw(state);
        ++draws;
        const int32_t candidate = head + offsets[code];
        const uint8_t colour = post[candidate] & postColourMask;
        walk[count] = (head << 2) | code;
        if (colour == postWall) {
            ++count;
            break;
        }
        const bool taken = colour == postEmpty;
        post[candidate] = postWalk;
        count += taken;
        head = taken ? candidate : head;
        // A head whose four neighbours all belong to the walk is walled in:
        // erase the walk and go on from the start post.
        if (((post[head + 1] ^ postWalk) | (post[head - 1] ^ postWalk) |
             (post[head - across] ^ postWalk) | (post[head + across] ^ postWalk)) == 0) {
            for (int32_t k = 0; k < count; ++k) post[walk[k] >> 2] = postEmpty;
            post[head] = postEmpty;
            count = 0;
            head = start;
            // The budget is looked at here, where the walk starts over: the
            // count of draws is the only work added to each pass.
            if (seed && (draws >= drawsLeft || e.stopSeeding.load(std::memory_order_relaxed))) {
                spent = true;
                break;
            }
            post[start] = postWalk;
        }
    }
    e.randomGeneratorState = state;
    e.directionDraws += draws;
    if (seed) e.seedDrawsLeft = draws >= drawsLeft ? 0 : drawsLeft - draws;
    if (spent) {
        // Erased like a trapped walk; nothing of it is drawn.
        e.seedBudgetSpent = true;
        s.headX = s.scanX;
        s.headY = s.scanY;
        return;
    }
    commit(e, count, offsets);
    s.headX = s.marginX + (head % across) * s.cellPitch;
    s.headY = s.marginY + (head / across) * s.cellPitch;
}

}  // namespace

void growUniformWall(MazeEngine& engine) { growWall<UniformRule, true>(engine); }
void growBiasedWall(MazeEngine& engine) { growWall<BiasedRule, false>(engine); }

namespace {

// Clears the window's part of an image to black a row at a time, looking at
// the stop request before each row: a 32767 x 32767 frame is 3 GB, seconds
// of clearing that a maze no longer wanted must not cost. False when the
// request came first. The rows written are those one fillRect would write.
bool clearUnlessStopped(DibImage& image, const MazeState& s, const std::atomic<bool>& stop) {
    for (int32_t row = 0; row < s.screenHeight; ++row) {
        if (stop.load(std::memory_order_relaxed)) return false;
        image.fillRect(0, row, s.screenWidth - 1, row, 0, 0, 0);
    }
    return true;
}

}  // namespace

void MazeEngine::startMaze() {
    MazeState& s = mazeState;
    s.mazePhase = 0;
    record.valid = false;
    record.mirror = nullptr;
    // Stopped: the maze is not wanted, and nothing of it is used.
    if (!clearUnlessStopped(frameImage, s, stopSeeding)) return;
    damageWholeFrame();
    layoutMaze();
    if (!mazeCanGrow()) {
        // No lattice to build on (a window smaller than one cell, or an image
        // without a store): the frame stays black and no wall is ever walked.
        s.scanX = s.headX = s.marginX;
        s.scanY = s.headY = s.marginY + s.mazeHeight - 1;
        return;
    }
    const int32_t left = s.marginX, top = s.marginY;
    const int32_t right = s.marginX + s.mazeWidth - 1, bottom = s.marginY + s.mazeHeight - 1;
    if (methods->keepsPostRecord && trailImage.width() == frameImage.width() &&
        trailImage.height() == frameImage.height() && trailImage.bitsPerPixel() == 24 &&
        trailImage.pixels()) {
        // The trail image is not looked at again before the maze is complete;
        // from now on it is kept equal to the frame.
        if (!clearUnlessStopped(trailImage, s, stopSeeding)) return;
        record.mirror = &trailImage;
    }
    drawWall(left, top, right, top, 255, 255, 255);
    drawWall(left, bottom, right, bottom, 255, 255, 255);
    drawWall(left, top, left, bottom, 255, 255, 255);
    drawWall(right, top, right, bottom, 255, 255, 255);
    if (methods->keepsPostRecord) resetRecord();

    seedDrawsLeft = seedDrawBudget;
    seedBudgetSpent = false;
    for (int attempt = 0; attempt < 15; ++attempt) {
        // Once the budget is spent, the attempts left draw nothing.
        if (seedBudgetSpent) continue;
        const int32_t x = s.marginX + s.cellPitch * pickRandom(s.columns);
        const int32_t y = s.marginY + s.cellPitch * pickRandom(s.rows);
        s.scanX = s.headX = x;
        s.scanY = s.headY = y;
        if (redAt(x, y) != 0) continue;
        methods->growSeedWall(*this);
    }

    s.scanX = s.marginX + s.cellPitch;
    s.scanY = s.marginY + s.cellPitch;
    for (;;) {
        if (redAt(s.scanX, s.scanY) == 0) break;
        s.scanX += s.cellPitch;
        if (s.scanX >= s.marginX + s.mazeWidth - 1) {
            s.scanX = s.marginX + s.cellPitch;
            s.scanY += s.cellPitch;
            if (s.scanY >= s.marginY + s.mazeHeight - 1) break;
        }
    }
    s.headX = s.scanX;
    s.headY = s.scanY;
}
