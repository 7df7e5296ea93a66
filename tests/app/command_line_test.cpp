/*
 * Checks how an argument list is split into a file, Qt's options and an action, and what is
 * answered when no window is to open. ReadLine turns literal texts into the argc and argv a
 * program gets and parses them on construction. One test inspects the parsed result directly; the
 * other passes it on to AnswerWithoutWindow and compares exit code and both output streams.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// Reads a command line given as texts, argv[0] first.
struct ReadLine
{
    explicit ReadLine(std::vector<std::string> texts) : arguments(std::move(texts))
    {
        // The pointers go into the strings' own buffers, so arguments must already be in its final
        // place and must not change afterwards.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        // No null pointer closes this argv, so the parser has to go by the count.
        line = ReadCommandLine(static_cast<int>(argv.size()), argv.data());
    }
    std::vector<std::string> QtArguments() const
    {
        // Copied into strings so that expectations compare text.
        return {line.qtArguments.begin(), line.qtArguments.end()};
    }

    // Owns the bytes argv points to; a copied ReadLine would still point into the original's
    // strings.
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    CommandLine line;
};

using Action = CommandLine::Action;

} // namespace

TEST(CommandLineTest, TakesOneFileAsItsBytesAndLeavesQtItsOptions)
{
    const struct
    {
        std::vector<std::string> arguments;
        // An empty argument is a file named "", which differs from nullopt, no file given.
        std::optional<std::string> file;
        // The program name stays first. For -platform offscreen a.txt, the option keeps offscreen
        // as its value and only a.txt is the file.
        std::vector<std::string> qt;
    } cases[] = {
        {{"tarveko"}, std::nullopt, {"tarveko"}},
        {{"/usr/bin/tarveko", "list.txt"}, "list.txt", {"/usr/bin/tarveko"}},
        {{"tarveko", "\xff name \xc3.txt"}, "\xff name \xc3.txt", {"tarveko"}},
        {{"tarveko", "-platform", "offscreen", "a.txt"},
         "a.txt",
         {"tarveko", "-platform", "offscreen"}},
        {{"tarveko", "a.txt", "--platform", "offscreen", "-reverse"},
         "a.txt",
         {"tarveko", "--platform", "offscreen", "-reverse"}},
        {{"tarveko", "-style=fusion", "-stylesheet", "s.qss", "-qwindowtitle", "x"},
         std::nullopt,
         {"tarveko", "-style=fusion", "-stylesheet", "s.qss", "-qwindowtitle", "x"}},
        // A value is Qt's even when it looks like a file or an option.
        {{"tarveko", "-display", ":1", "-style", "--help"},
         std::nullopt,
         {"tarveko", "-display", ":1", "-style", "--help"}},
        {{"tarveko", "--", "-platform"}, "-platform", {"tarveko"}},
        {{"tarveko", "-"}, "-", {"tarveko"}},
        {{"tarveko", ""}, "", {"tarveko"}},
    };
    for (const auto& c : cases) {
        const ReadLine read(c.arguments);
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(read.line.action, Action::StartWindow);
        EXPECT_EQ(read.line.file, c.file);
        EXPECT_EQ(read.QtArguments(), c.qt);
    }
}

TEST(CommandLineTest, AnswersHelpVersionAndRefusalsWithoutAWindow)
{
    // Arguments are judged from left to right: --version wins over a later --bogus with code 0,
    // while -x is refused with code 2 before --help is reached. After the first "--", a second one
    // counts as a file name.
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {{"tarveko", "--version"}, 0, "tarveko " TARVEKO_VERSION "\n", ""},
        {{"tarveko", "a.txt", "--version", "--bogus"}, 0, "tarveko " TARVEKO_VERSION "\n", ""},
        {{"tarveko", "--bogus"},
         2,
         "",
         "tarveko: неизвестный параметр «--bogus»; справка: tarveko --help\n"},
        {{"tarveko", "-x", "--help"},
         2,
         "",
         "tarveko: неизвестный параметр «-x»; справка: tarveko --help\n"},
        {{"tarveko", "a.txt", "b.txt"},
         2,
         "",
         "tarveko: лишний аргумент «b.txt»: открывается только один файл\n"},
        {{"tarveko", "a.txt", "--", "--"},
         2,
         "",
         "tarveko: лишний аргумент «--»: открывается только один файл\n"},
        {{"tarveko", "-platform"}, 2, "", "tarveko: параметру «-platform» нужно значение\n"},
    };
    for (const auto& c : cases) {
        const ReadLine read(c.arguments);
        SCOPED_TRACE(c.arguments.back());
        // New streams for each case, so that the whole output can be compared.
        std::ostringstream out, err;
        EXPECT_EQ(AnswerWithoutWindow(read.line, out, err), c.exitCode);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
    }

    // Only the usage line is pinned; the help below it may change freely.
    for (const char* help : {"-h", "--help"}) {
        const ReadLine read({"tarveko", help});
        std::ostringstream out, err;
        EXPECT_EQ(AnswerWithoutWindow(read.line, out, err), 0);
        EXPECT_TRUE(
            out.str().starts_with("Использование: tarveko [-h | --help | --version] [--] [ФАЙЛ]\n"))
            << out.str();
        EXPECT_TRUE(err.str().empty());
    }

    // An ordinary start yields no exit code, which tells the caller to go on to the window, and
    // prints nothing.
    const ReadLine start({"tarveko", "a.txt"});
    std::ostringstream out, err;
    EXPECT_EQ(AnswerWithoutWindow(start.line, out, err), std::nullopt);
    EXPECT_TRUE(out.str().empty() && err.str().empty());
}
