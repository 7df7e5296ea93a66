#pragma once

#include "core/text_lines.h"

class MemoEdit;

// The output text control's whole-text operations for the printer, converting UTF-8 at the edge
// and turning a refusal into EInvalidOperation.
class MemoLines : public TextLines
{
  public:
    explicit MemoLines(MemoEdit& memo) : memo_(memo) {}

    void Clear() override;
    void Append(std::string_view suffix) override;

  private:
    MemoEdit& memo_;
};
