#pragma once

#include <string_view>

// The whole-text operations of the output text control, as the printer uses them. Texts are UTF-8.
class TextLines
{
  public:
    virtual ~TextLines() = default;

    // Empties the text.
    virtual void Clear() = 0;
    // Adds suffix at the end of the text. Throws EInvalidOperation when the control cannot hold
    // that much; the control then keeps its previous text.
    virtual void Append(std::string_view suffix) = 0;
};
