// The maze engine: one object that owns everything a maze life needs (state,
// images, mask, random generator, post record, walker glow, changed area)
// and runs it: layout, wall walks, build, solver, walker, tick and
// presentation. It draws into its images and hands each frame to a function
// supplied by its user; it includes nothing of the platform. Engines share
// nothing, so several can run side by side, on different threads.
#pragma once
#include <atomic>
#include <cstdint>

#include "canvas/bitplane.h"
#include "canvas/dibimage.h"
#include "common/area_list.h"
#include "maze/lattice.h"

struct MazeState {
    int16_t screenWidth;   // window size
    int16_t screenHeight;
    int32_t corridorWidth;  // odd, 5..35 (preview 5..9)
    int32_t cellPitch;      // corridorWidth + 1
    int32_t areaWidth;      // 7/10 of the window
    int32_t areaHeight;
    int32_t scanX;  // raster-scan cursor; start post of the walk under way
    int32_t scanY;
    int32_t marginX;  // left border line
    int32_t marginY;  // top border line
    int32_t headX;    // head of the walk under way
    int32_t headY;
    int32_t mazeWidth;  // both border lines included
    int32_t mazeHeight;
    int32_t walkerX;
    int32_t walkerY;
    int32_t walkerStepsLeft;
    int32_t walkerDirection;  // 1 right, 2 down, 3 left, 4 up
    int32_t columns;
    int32_t rows;
};

// Where a maze life stands. A life is built wall by wall, then walked; an
// engine whose mazes and solutions are made elsewhere (MazeElsewhere) waits
// for them in between. The numbers are the ones maze-render prints. A tick
// moves the engine along:
//   setUp                      building
//   setUpAwaiting              awaitingMaze (the first maze)
//   awaitingMaze     -> building          once the maze elsewhere is taken
//   building         -> walking           when the last wall completes it,
//                    -> awaitingSolution  if it is solved elsewhere
//   awaitingSolution -> walking           once the solve has ended
//   walking          -> building          past the exit: the next maze, started
//                    -> awaitingMaze      in the tick or taken from elsewhere;
//                                         a restart is counted when it is in place
enum class MazePhase : int32_t {
    building = 0,          // walls are added tick by tick (also: no lattice to grow)
    walking = 1,           // the walker follows the solution
    awaitingMaze = 2,      // the next maze is seeded elsewhere: ticks show nothing new
    awaitingSolution = 3,  // the completed maze is solved elsewhere
};

// The engine keeps a window's sides in 16 bits: no side is larger than this.
const int32_t maxMazeSide = 32767;

// Preview mode draws narrower corridors (5..9 pixels) than full screen.
enum class MazeView { preview, fullScreen };

// A frame as it leaves the engine: `height` picture rows of `width` 24-bit
// pixels (blue, green, red), `rowBytes` apart (a multiple of 4), stored
// bottom-up: `bits` is the bottom picture row, the top row is stored last.
struct MazeFrame {
    const uint8_t* bits;
    int32_t width, height, rowBytes;
};

// A rectangle in picture coordinates, both corners inclusive; empty when
// left > right or top > bottom.
struct FrameArea {
    int32_t left, top, right, bottom;
    bool empty() const { return left > right || top > bottom; }
    // The smallest area that holds both (either may be empty).
    FrameArea joined(const FrameArea& other) const {
        if (empty()) return other;
        if (other.empty()) return *this;
        return {left < other.left ? left : other.left, top < other.top ? top : other.top,
                right > other.right ? right : other.right,
                bottom > other.bottom ? bottom : other.bottom};
    }
    bool contains(const FrameArea& other) const {
        return left <= other.left && top <= other.top && right >= other.right &&
               bottom >= other.bottom;
    }
    int64_t pixels() const {
        return empty() ? 0 : int64_t(right - left + 1) * int64_t(bottom - top + 1);
    }
};

// Whatever the engine's user shows frames on, passed through untouched.
typedef void* MazeDevice;

// Receives every presented frame and a part of it to show now (inside the
// frame, possibly empty). One presentation calls it once for each area
// changed since the previous presentation (the engine keeps up to
// MazeEngine::damageAreaLimit of them, apart where the changes lie apart),
// and once with an empty area when nothing changed. When the changes are
// more than the engine's presentPixelLimit, one of the calls carries the
// next band of them instead (the rest follows in later presentations). A
// device that keeps what it was shown needs only those parts, and may show
// them all together once the presentation is over; others take the whole
// frame.
typedef void (*FramePresenter)(MazeDevice device, const MazeFrame& frame, const FrameArea& changed);

struct MazeEngine;

// Where an engine's mazes and solutions are made when not in its own ticks
// (the saver makes them on worker threads): implemented by the engine's
// owner, which keeps whatever it needs for that in the same object.
class MazeElsewhere {
public:
    // Adopts a prepared maze into the engine (MazeEngine::adoptMaze) and
    // returns true, or returns false while none is ready.
    virtual bool takeMaze(MazeEngine& engine) = 0;
    // Has engine.solveMaze() run elsewhere and returns true; false: the maze
    // is solved in the tick after all.
    virtual bool beginSolving(MazeEngine& engine) = 0;
    // Whether the solve begun by beginSolving has ended.
    virtual bool solutionReady(MazeEngine& engine) = 0;

protected:
    ~MazeElsewhere() = default;
};

// What differs between the ways of running a maze: how a wall is walked, how
// the solution is found and how the frame gets back to the trail under the
// glow. The engine's own methods and the literal ones (maze/literal) fill it;
// everything else (layout, scans, completion, walker, tick) is shared.
struct MazeMethods {
    // Grow one wall from (scanX, scanY) with the head at (headX, headY) until
    // it joins an existing wall, drawn white into the frame: seed walls with
    // the uniform direction rule, build walls with the biased one.
    void (*growSeedWall)(MazeEngine& engine);
    void (*growBuildWall)(MazeEngine& engine);
    // Writes pathMask for the finished maze in the frame, whose entrance and
    // exit are open.
    void (*solveMaze)(MazeEngine& engine);
    // Makes the frame equal to the trail image again: the last glow undone
    // and this tick's trail pixel shown.
    void (*restoreTrail)(MazeEngine& engine);
    // True when the walls are kept in the post record (and mirrored into the
    // trail image while the maze is built); the scans then read posts from
    // the record instead of the frame.
    bool keepsPostRecord;
};

// The engine's own methods: walks on the post record, a worklist solver on
// it, only the glow's square copied back.
extern const MazeMethods recordMethods;

// The generator's state as seeded from the clock: time(NULL).
uint32_t clockSeed();

struct MazeEngine {
    MazeEngine() = default;
    MazeEngine(const MazeEngine&) = delete;
    MazeEngine& operator=(const MazeEngine&) = delete;

    // Sets the engine up for a window of this size and view with the
    // generator at `seed`: state cleared, both images created at the size
    // (24-bit; skipped when createImages is false, which tests use for
    // memory that cannot be had) and the first maze started. True when both
    // images exist. Without them the engine draws nothing and never walks.
    bool setUp(int32_t width, int32_t height, MazeView view, uint32_t seed,
               bool createImages = true);
    // The same without starting the maze: the engine then waits for one
    // (MazePhase::awaitingMaze) that its MazeElsewhere hands it.
    bool setUpAwaiting(int32_t width, int32_t height, MazeView view, uint32_t seed,
                       bool createImages = true);
    // Gives back the images' and the mask's stores.
    void releaseImages();

    MazePhase phase() const { return mazePhase; }
    // True until the first maze, seeded elsewhere, has been taken: nothing
    // of a maze has been drawn yet.
    bool firstMazeAwaited() const { return awaitingFirstMaze; }
    // Mazes started after a walk out of the previous one, since setUp.
    uint64_t restarts() const { return restartCount; }

    // Where mazes and solutions are made from now on: null, in the ticks.
    // Taken away while a solution is awaited, the solve must have ended (the
    // owner waited for it): the walker then sets out.
    void makeElsewhere(MazeElsewhere* maker);

    // Random numbers: a 15-bit linear congruential generator.
    double unitRandom();
    int32_t pickRandom(int32_t choices);  // integer part of unitRandom() * choices
    void setRandomState(uint32_t state) { randomGeneratorState = state; }
    uint32_t randomState() const { return randomGeneratorState; }

    // Lays out the geometry for the window size and view (one or two draws).
    void layoutMaze();
    // True when the layout has a lattice of at least one cell that lies
    // inside the frame, and the frame has a 24-bit store: only then is a
    // wall walked.
    bool mazeCanGrow() const;

    // Clears the frame and draws the border and up to 15 seed walls of a new
    // maze; the scan then stands on the first unconnected post.
    void startMaze();
    // One more wall, or the completion of the maze when none is left.
    void buildStep();
    // One pixel of the walker; past the exit the next maze starts (or, with
    // a MazeElsewhere, is awaited from it).
    void stepWalker();
    // One timer tick: the phase's work, then presentFrame. While a maze is
    // awaited a tick takes it when it is ready, and presents nothing before.
    void mazeTick(MazeDevice device);
    // The phase's work of one tick without presenting: true when mazeTick
    // would present after it. A user that shows frames less often than it
    // ticks runs several of these and then one presentFrame, which sends
    // everything changed since the last presentation: the frames are the
    // same, only fewer of them are shown.
    bool advanceTick();

    // Seeding a maze elsewhere. Once a maze is complete nothing is drawn
    // from the generator until the restart, so the next startMaze is known
    // from then on: prepareNext gives another engine everything startMaze
    // reads (size, view, methods, generator, budget, images of the size),
    // and that engine's startMaze may then run on another thread. adoptMaze
    // takes its result in place of this engine's own startMaze; the other
    // engine keeps this one's old images for the next time.
    void prepareNext(MazeEngine& next) const;
    void adoptMaze(MazeEngine& prepared);
    // Hands frameImage and the area changed since the last presentation to
    // framePresenter; nothing without a presenter or a pixel store.
    void presentFrame(MazeDevice device);

    // Marks an area of the frame as changed (inclusive corners). The changes
    // since the last presentation are kept as up to damageAreaLimit areas:
    // an area joins one it overlaps or lies so close to that the join adds
    // at most damageJoinSlack pixels; when all are taken, the two whose
    // join adds the fewest pixels become one. No allocation, a few
    // comparisons a call.
    void damageFrame(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The whole frame must go out on the next presentation (a new maze, or
    // the device lost what it was shown): one area, at once.
    void damageWholeFrame();
    static constexpr int32_t damageAreaLimit = 16;
    // About what one more area costs a device (a request, a call, a copy
    // set up) in pixels sent: two areas closer than this go out as one.
    static constexpr int64_t damageJoinSlack = 256;

    // Sets the bits of every white pixel of the finished maze, the entrance
    // and exit left open, in a cleared plane of the frame's size, from the
    // post record.
    void markWalls(BitPlane* plane) const;
    // Dead-end filling of the finished maze on a plane marked by markWalls.
    void fillDeadEnds(BitPlane* plane);
    // Red channel of the frame pixel at (x, y): from the post record for
    // posts of the current maze, from the frame elsewhere.
    int32_t redAt(int32_t x, int32_t y) const;
    // Draws a line into the frame and its mirror, and marks it changed.
    void drawWall(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t red, int32_t green,
                  int32_t blue);

    MazeState mazeState{};
    DibImage frameImage;
    DibImage trailImage;
    BitPlane pathMask;
    // Direction draws made by wall walks so far; benchmarks read it.
    uint64_t directionDraws = 0;
    FramePresenter framePresenter = nullptr;
    // Chosen before setUp; the literal methods serve as a reference.
    const MazeMethods* methods = &recordMethods;

    // The seed walks of one startMaze make at most this many direction
    // draws (checked whenever a walk walls itself in): on a huge screen with
    // narrow corridors a walk may otherwise start over for hours, or for
    // ever once the generator cycles. When it runs out, the walk under way
    // is erased and the remaining seed attempts are spent without drawing;
    // the build then grows every wall from the border as always.
    uint64_t seedDrawBudget = uint64_t(1) << 31;
    bool seedBudgetSpent = false;  // the startMaze under way ran out
    // Set from another thread to end a startMaze early (its seed walks stop
    // as when the budget is spent): a prepared maze no longer wanted.
    std::atomic<bool> stopSeeding{false};

    // Writes pathMask for the completed maze (methods->solveMaze).
    void solveMaze();
    // At most this many pixels of a large change go out in one presentation
    // (0: no limit): a whole 8K frame is 100 MB, too much for one tick of a
    // loop that must answer input at once. The rest of it waits (pendingArea)
    // and goes out band by band, top first, on the next ticks, each band
    // taken from the frame as it is then.
    int64_t presentPixelLimit = 0;
    const FrameArea& pendingArea() const { return pendingPresentation; }

private:
    friend struct WallWalk;  // maze/walk.cpp
    friend void restoreGlowSquare(MazeEngine& engine);
    void completeMaze();
    void resetRecord();
    // The next maze is in place after a walk: counted, and built on.
    void restarted();

    MazeView view = MazeView::fullScreen;
    uint32_t randomGeneratorState = 0;
    uint64_t seedDrawsLeft = uint64_t(1) << 31;  // of the startMaze under way
    // Every post of the current maze: wall, walk or empty, and its walls.
    PostRecord record;
    SolverScratch solverScratch;

    MazePhase mazePhase = MazePhase::building;
    // The awaited maze is the first one after setUpAwaiting, which setUp
    // would have started before the first tick: the tick that takes it also
    // does that tick's build step.
    bool awaitingFirstMaze = false;
    uint64_t restartCount = 0;
    MazeElsewhere* elsewhere = nullptr;
    // Where the walker's glow was last drawn, when it is in the frame (the
    // walker has stepped since the maze was completed).
    bool glowDrawn = false;
    int32_t glowX = 0, glowY = 0;
    // The parts of frameImage changed since it was last presented, each
    // inside the frame and none empty (see damageFrame).
    AreaList<FrameArea, damageAreaLimit, damageJoinSlack> frameDamage;
    // What is still to go out of a large change (see presentPixelLimit).
    FrameArea pendingPresentation{0, 0, -1, -1};
};
