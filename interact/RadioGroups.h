// The index of the radio group list: for each group token, its mates (the
// tokens that share a segment of the list, "<" up to the next ">", with it), so
// that whether two buttons share a group is one look-up, however many groups
// name them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace interact {

// The text of the radio group list. Every change goes through here, so that
// the index learns what changed without reading the text again: an append
// keeps what it has indexed, any other change makes it start over.
class GroupListText {
public:
    GroupListText& operator=(std::string text) {
        Value = std::move(text);
        ++Rewrites;
        return *this;
    }
    GroupListText& operator+=(std::string_view more) {
        Value += more;
        return *this;
    }
    GroupListText& operator+=(char c) {
        Value += c;
        return *this;
    }
    void clear() {
        Value.clear();
        ++Rewrites;
    }
    const std::string& Text() const { return Value; }
    operator const std::string&() const { return Value; }
    // How many times the text was replaced or emptied (appends not counted).
    std::uint64_t RewriteCount() const { return Rewrites; }
    friend bool operator==(const GroupListText& list, std::string_view text) { return list.Value == text; }
    friend std::ostream& operator<<(std::ostream& out, const GroupListText& list) { return out << list.Value; }

private:
    std::string Value;
    std::uint64_t Rewrites = 0;
};

// How two buttons are tested for a shared group: through the index, or by the
// general scan that cuts the list apart segment by segment. A test switches the
// index off to compare.
enum class GroupScanMode { Indexed, General };
extern GroupScanMode GroupScan;

class GroupIndex {
public:
    // Makes the index describe list: nothing to do when it has not changed,
    // only the appended entries read when it grew, rebuilt after any other
    // change; so a click costs the same however many groups were made. False
    // when memory ran out (the index is then empty and callers scan).
    bool Refresh(const GroupListText& list);
    // True when some segment holds both tokens (each as ";" token ";").
    bool ShareSegment(std::string_view tokenA, std::string_view tokenB) const;
    void Clear();

    // Segments of more distinct tokens than this are kept whole rather than
    // as pairs, so that one call naming thousands of buttons does not make
    // millions of pairs.
    static constexpr std::size_t MostPairedMembers = 32;

private:
    void AddSegment(std::vector<int>& members);
    int IdOf(std::string token);

    bool Built = false;
    std::uint64_t IndexedRewrites = 0;  // the list's RewriteCount when indexed
    std::size_t IndexedLength = 0;      // its length then
    std::size_t ParsedTo = 0;           // just past the last whole segment read
    std::unordered_map<std::string, int> Ids;  // a number for each token seen
    // Each pair of tokens of a narrow segment, the lower number in the high
    // half; a token with itself too.
    std::unordered_set<std::uint64_t> MatePairs;
    // The wide segments, each its members' numbers in ascending order and
    // kept once however often it was made; and for each token the wide
    // segments that hold it.
    std::map<std::vector<int>, int> WideNumbers;
    std::vector<const std::vector<int>*> Wide;
    std::unordered_map<int, std::vector<int>> WideOf;
};

}  // namespace interact
