// The common base of every framework object that automation can reach: windows,
// controls, property pages. Dispatch tables call members of derived classes
// through a CCmdTarget reference, so the base must be polymorphic.
#pragma once

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
};
