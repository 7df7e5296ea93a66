#pragma once

#include <cassert>
#include <cstdint>

#include <algorithm>

// The caret and the selection over the text, in UTF-16 offsets: the anchor where the selection
// began and the caret where it ends (either may come first), whether a caret at a wrap stands at
// the end of the line before rather than at the start of its own, and the x that vertical moves
// keep to. The control's edits and moves set it, its view shows it; this holds the state alone.
class SelectionModel
{
  public:
    int64_t Anchor() const { return anchor_; }
    int64_t Caret() const { return caret_; }
    int64_t Start() const { return std::min(anchor_, caret_); }
    int64_t End() const { return std::max(anchor_, caret_); }
    bool AtLineEnd() const { return atLineEnd_; }

    // Places both ends, offsets into the text. A vertical move passes the x it kept to, so that
    // the next one keeps to it too; any other placement forgets it.
    void Place(int64_t anchor, int64_t caret, bool atLineEnd = false, double goalX = -1)
    {
        assert(anchor >= 0 && caret >= 0);
        anchor_ = anchor;
        caret_ = caret;
        atLineEnd_ = atLineEnd;
        goalX_ = goalX;
    }

    // The x that vertical moves keep to, or -1 when the next one takes the caret's.
    double GoalX() const { return goalX_; }

  private:
    int64_t anchor_ = 0;
    int64_t caret_ = 0;
    bool atLineEnd_ = false;
    double goalX_ = -1;
};
