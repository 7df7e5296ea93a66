#pragma once

#include <QtGlobal>

#include <algorithm>

// The caret and the selection over the text, in UTF-16 offsets: the anchor where the selection
// began and the caret where it ends (either may come first), whether a caret at a wrap stands at
// the end of the line before rather than at the start of its own, and the x that vertical moves
// keep to. The control's edits and moves set it, its view shows it; this holds the state alone.
class SelectionModel
{
  public:
    qsizetype Anchor() const { return anchor_; }
    qsizetype Caret() const { return caret_; }
    qsizetype Start() const { return std::min(anchor_, caret_); }
    qsizetype End() const { return std::max(anchor_, caret_); }
    qsizetype Length() const { return End() - Start(); }
    bool AtLineEnd() const { return atLineEnd_; }

    // Places both ends; the column that vertical moves kept to is forgotten.
    void Place(qsizetype anchor, qsizetype caret, bool atLineEnd = false)
    {
        anchor_ = anchor;
        caret_ = caret;
        atLineEnd_ = atLineEnd;
        goalX_ = -1;
    }

    // The x that vertical moves keep to, or -1 when the next one takes the caret's.
    double GoalX() const { return goalX_; }
    void SetGoalX(double x) { goalX_ = x; }

  private:
    qsizetype anchor_ = 0;
    qsizetype caret_ = 0;
    bool atLineEnd_ = false;
    double goalX_ = -1;
};
