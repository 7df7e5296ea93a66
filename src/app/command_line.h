#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The program's command line, `tarveko [FILE]`, beside Qt's own options.
struct CommandLine
{
    enum class Action { StartWindow, PrintHelp, PrintVersion, Refuse };
    Action action = Action::StartWindow;
    // FILE as the bytes the system gave, never re-encoded, so any name the system can open opens.
    std::optional<std::string> file;
    // argv[0] and Qt's own options with their values, in their order: the application object's
    // arguments. FILE is not among them, so Qt never reads a file name as one of its options.
    std::vector<char*> qtArguments;
    // Why the line is refused: one line for standard error.
    std::string error;
};

// Reads argv as the system gave it, without Qt, before any application object exists: help,
// version and refusals need no display.
CommandLine ReadCommandLine(int argc, char** argv);

// Answers a line that opens no window: the help or the version on out, a refusal on err. Returns
// the exit code, or nothing when the window is to start.
std::optional<int> AnswerWithoutWindow(const CommandLine& line, std::ostream& out,
                                       std::ostream& err);
