// What changed in a picture since it was last shown, as a few rectangles
// kept apart where they lie apart, so that showing it sends each instead of
// one box around all of them (the walls of a few ticks lie anywhere on the
// screen). No allocation: a new rectangle joins one it overlaps or lies so
// close to that the join adds at most JoinSlack pixels, and with every place
// taken, the two (the new one included) whose join adds the fewest pixels
// become one. A few comparisons a call.
//
// Area is a rectangle type with empty(), joined(other), contains(other) and
// pixels() (its number of pixels, 0 when empty).
#ifndef COMMON_AREA_LIST_H
#define COMMON_AREA_LIST_H

#include <cstdint>

template <typename Area, int Capacity, int64_t JoinSlack>
class AreaList {
public:
    static constexpr int capacity = Capacity;

    int size() const { return count; }
    bool empty() const { return count == 0; }
    const Area& operator[](int i) const { return areas[i]; }
    void clear() { count = 0; }
    // Everything is this one area now (a whole picture: one assignment).
    void set(const Area& area) {
        count = 0;
        if (!area.empty()) areas[count++] = area;
    }
    void add(const AreaList& other) {
        for (int i = 0; i < other.count; ++i) add(other.areas[i]);
    }

    void add(Area area) {
        if (area.empty()) return;
        // Often the area is in one already (anything after a whole picture,
        // a small change over the last one); the newest are looked at first,
        // as the next change usually lies beside them.
        for (int i = count - 1; i >= 0; --i)
            if (areas[i].contains(area)) return;
        for (;;) {
            // An area that joins another is taken out and its join tried
            // again: grown, it may now lie close to a third.
            bool merged = false;
            for (int i = count - 1; i >= 0 && !merged; --i) {
                if (joinCost(areas[i], area) > JoinSlack) continue;
                area = area.joined(areas[i]);
                areas[i] = areas[--count];
                merged = true;
            }
            if (merged) continue;
            if (count < Capacity) {
                areas[count++] = area;
                return;
            }
            // All taken: of every pair, the new area's included (count
            // stands for it), the cheapest join is made.
            int bestI = 0, bestJ = count;
            int64_t bestCost = INT64_MAX;
            for (int i = 0; i < count; ++i)
                for (int j = i + 1; j <= count; ++j) {
                    const int64_t cost = joinCost(areas[i], j == count ? area : areas[j]);
                    if (cost < bestCost) {
                        bestCost = cost;
                        bestI = i;
                        bestJ = j;
                    }
                }
            // Either way one place comes free (the one the new area takes
            // in, or the joined pair's second); the new area is placed on
            // the next pass.
            int freed = bestJ;
            if (bestJ == count) {
                area = area.joined(areas[bestI]);
                freed = bestI;
            } else {
                areas[bestI] = areas[bestI].joined(areas[bestJ]);
            }
            --count;
            areas[freed] = areas[count];
        }
    }

    // The pixels that sending two areas as one adds to sending them apart
    // (negative when they overlap by more than the join adds).
    static int64_t joinCost(const Area& a, const Area& b) {
        return a.joined(b).pixels() - a.pixels() - b.pixels();
    }

private:
    Area areas[Capacity];
    int count = 0;
};

#endif
