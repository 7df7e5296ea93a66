#pragma once

#include <QRect>
#include <QScrollBar>

// A scroll bar that repaints only when what it shows changes: its slider's pixels or its arrows'
// state. A range that grows by a line at a time under a slider already at its shortest, as while
// text streams in, repaints nothing.
class SliderScrollBar : public QScrollBar
{
  public:
    using QScrollBar::QScrollBar;

  protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    // What a style draws from the slider's state.
    struct Look
    {
        QRect slider;
        bool empty = false;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look CurrentLook() const;

    // The look last painted.
    Look shown_;
};
