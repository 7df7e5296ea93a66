#pragma once

#include <string>
#include <string_view>

// The whole-text operations of the output text control, as the printer uses them. Texts are UTF-8.
class TextLines
{
  public:
    virtual ~TextLines() = default;

    // Empties the text.
    virtual void Clear() = 0;
    // The whole current text.
    virtual std::string Text() const = 0;
    // Replaces the whole text. Throws EInvalidOperation when the control cannot hold that much;
    // the control then keeps its previous text.
    virtual void SetText(std::string_view text) = 0;
    // Observably SetText(Text() + suffix), refusal included, at the cost of the suffix only.
    virtual void Append(std::string_view suffix) = 0;
};
