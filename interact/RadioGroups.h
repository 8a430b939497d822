// The index of the radio group list: for each group token, the segments of the
// list ("<" up to the next ">") that hold it, so that a click finds a button's
// group mates without scanning the whole list once per slot.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace interact {

// How two buttons are tested for a shared group: through the index, or by the
// general scan that cuts the list apart segment by segment. A test switches the
// index off to compare.
enum class GroupScanMode { Indexed, General };
extern GroupScanMode GroupScan;

class GroupIndex {
public:
    // Makes the index describe list, rebuilding it when list differs from the
    // text it was built from. False when memory ran out (the index is then empty
    // and callers scan).
    bool Refresh(const std::string& list);
    // True when some segment holds both tokens (each as ";" token ";").
    bool ShareSegment(std::string_view tokenA, std::string_view tokenB) const;
    void Clear();

private:
    bool Built = false;
    std::string Source;
    // Segment numbers, ascending, of each token.
    std::unordered_map<std::string, std::vector<int>> SegmentsOf;
};

}  // namespace interact
