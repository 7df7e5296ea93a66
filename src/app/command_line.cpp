/*
 * Sorts the arguments in one pass from left to right into FILE, Qt's options or an action, then
 * answers the actions that need no window. Option names are looked up in the tables without their
 * dashes. Help, version and a refusal end the pass at once, so whichever comes first decides and
 * what follows is not examined.
 */
#include "app/command_line.h"

#include <algorithm>
#include <ostream>
#include <string_view>

namespace {

// Qt's own options (the application objects' and the X11 platform's), which Qt reads with one
// dash or two: those that take the next argument as their value, those with their value after
// "=", and those without a value.
constexpr std::string_view QtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "title",         "icon",   "name",
    "visual"};
constexpr std::string_view QtOptionsWithJoinedValue[] = {"style=", "stylesheet=", "qmljsdebugger="};
constexpr std::string_view QtFlags[] = {"reverse", "widgetcount", "testability",
                                        "sync",    "nograb",      "dograb"};

constexpr std::string_view HelpText =
    "Использование: " TARVEKO_SYNOPSIS "\n"
    "Ищет в списке чисел отрезок, сумма которого ближе всего к нулю.\n"
    "С ФАЙЛОМ открывает при запуске этот файл чисел, как команда «Открыть».\n"
    "\n"
    "  -h, --help     показать эту справку и выйти\n"
    "      --version  показать версию и выйти\n"
    "  --             дальше только ФАЙЛ, даже если он начинается с «-»\n"
    "\n"
    "Параметры Qt, например -platform и -style, тоже принимаются.\n";

// How many arguments after it one of Qt's options takes as its value; nothing when name is none of
// Qt's.
std::optional<int> QtOptionValues(std::string_view name)
{
    // The joined prefixes contain the "=", so "style=fusion" matches here and takes no further
    // argument, while plain "style" falls through to the next table and takes one.
    if (std::ranges::find(QtFlags, name) != std::end(QtFlags) ||
        std::ranges::any_of(QtOptionsWithJoinedValue,
                            [name](std::string_view prefix) { return name.starts_with(prefix); }))
        return 0;
    if (std::ranges::find(QtOptionsWithValue, name) != std::end(QtOptionsWithValue))
        return 1;
    return std::nullopt;
}

CommandLine Refused(std::string why)
{
    // Starts from an empty line, so a FILE or Qt options gathered before the refusal are dropped.
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.error = "tarveko: " + why;
    return line;
}

} // namespace

CommandLine ReadCommandLine(int argc, char** argv)
{
    CommandLine line;
    // argv[0] may be missing when argc is 0; qtArguments then stays empty.
    if (argc > 0)
        line.qtArguments.push_back(argv[0]);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" is a name like any other.
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            // An empty argument counts as FILE too, and since the optional is then set, a second
            // name is refused even after it.
            if (line.file)
                return Refused("лишний аргумент «" + std::string(argument) +
                               "»: открывается только один файл");
            line.file = std::string(argument);
        } else if (argument == "--") {
            // Only the first "--" is dropped: after it "--help", or another "--", is taken as
            // FILE.
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            line.action = CommandLine::Action::PrintHelp;
            return line;
        } else if (argument == "--version") {
            line.action = CommandLine::Action::PrintVersion;
            return line;
        } else if (const std::optional<int> values =
                       QtOptionValues(argument.substr(argument.starts_with("--") ? 2 : 1))) {
            // The value must lie inside argv. For "tarveko -style", i is 1 and argc 2, so 1 + 1 >=
            // 2 refuses; with "fusion" added argc is 3 and the option passes.
            if (i + *values >= argc)
                return Refused("параметру «" + std::string(argument) + "» нужно значение");
            // Copies the pointers, not the text, so argv must outlive the line.
            line.qtArguments.insert(line.qtArguments.end(), argv + i, argv + i + 1 + *values);
            // Steps over the value, which would otherwise be read as FILE or as an option of its
            // own.
            i += *values;
        } else {
            return Refused("неизвестный параметр «" + std::string(argument) +
                           "»; справка: tarveko --help");
        }
    }
    return line;
}

std::optional<int> AnswerWithoutWindow(const CommandLine& line, std::ostream& out,
                                       std::ostream& err)
{
    switch (line.action) {
    case CommandLine::Action::StartWindow:
        return std::nullopt;
    case CommandLine::Action::PrintHelp:
        out << HelpText;
        return 0;
    case CommandLine::Action::PrintVersion:
        out << "tarveko " TARVEKO_VERSION "\n";
        return 0;
    case CommandLine::Action::Refuse:
        err << line.error << '\n';
        return 2;
    }
    // Reached only by a value outside the enumeration, since each case returns; it ends with the
    // code of a refusal.
    return 2;
}
