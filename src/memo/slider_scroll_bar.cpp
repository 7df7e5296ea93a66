/*
 * A slider change reaches QScrollBar only when the look differs from the one last painted or the
 * orientation changes.
 */
#include "memo/slider_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

SliderScrollBar::Look SliderScrollBar::CurrentLook() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        minimum() == maximum(), value() == minimum(), value() == maximum()};
}

void SliderScrollBar::sliderChange(SliderChange change)
{
    if (change != SliderOrientationChange && CurrentLook() == shown_)
        return;
    QScrollBar::sliderChange(change);
}

void SliderScrollBar::paintEvent(QPaintEvent* e)
{
    // Stored at each paint, so later changes compare with what was last drawn.
    shown_ = CurrentLook();
    QScrollBar::paintEvent(e);
}
