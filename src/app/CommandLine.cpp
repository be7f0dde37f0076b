/*
 * Scans the arguments before Qt exists and decides whether the process ends here with an exit code
 * or goes on. The scan runs left to right, so the first help or version option wins and returns
 * before the display is probed; both therefore work without an X server. The probe comes last and
 * is skipped when another window system is chosen.
 */
#include "app/CommandLine.h"

#include "platform/X11Display.h"

#include <cstdio>
#include <cstring>

namespace vesk {

namespace {

bool is(const char* argument, const char* option)
{
    return std::strcmp(argument, option) == 0;
}

} // namespace

QByteArray CommandLine::usage()
{
    return QByteArrayLiteral("Usage: vesk [FILE...]\n"
                             "Opens the Vesk library, or each image FILE in the editor. A Vesk that is running already\n"
                             "takes the request.\n"
                             "\n"
                             "  -h, --help    show this help and exit\n"
                             "  --version     show the version and exit\n");
}

QByteArray CommandLine::version()
{
    // VESK_VERSION is joined to its neighbours at compile time, so it has to be defined as a
    // quoted string.
    return QByteArrayLiteral("Vesk " VESK_VERSION "\n");
}

QByteArray CommandLine::noDisplaySentence()
{
    return QByteArrayLiteral("Vesk needs an X11 display: start it in an X11 session (or under XWayland) with DISPLAY set.\n");
}

std::optional<int> CommandLine::answer(int argc, char** argv)
{
    // Qt's own options come first: "-platform" picks another window system, "-display" another X server.
    const char* display = nullptr;
    bool otherPlatform = false;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        // Whatever follows "--" is no option, so a file named "--help" does not print the help.
        if (is(argument, "--")) break;
        if (is(argument, "-h") || is(argument, "--help")) {
            std::fputs(usage().constData(), stdout);
            return 0;
        }
        if (is(argument, "--version")) {
            std::fputs(version().constData(), stdout);
            return 0;
        }
        if (is(argument, "-platform")) otherPlatform = true;
        if ((is(argument, "-display") || is(argument, "--display")) && index + 1 < argc) display = argv[index + 1];
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // "offscreen" in the variable skips the probe; an unset or empty variable, or "xcb", keeps it.
    otherPlatform = otherPlatform || (!platform.isEmpty() && !platform.startsWith("xcb"));
    // Qt would abort with its own message when no X server answers.
    if (!otherPlatform && !X11Display::answers(display)) {
        std::fputs(noDisplaySentence().constData(), stderr);
        return 1;
    }
    return std::nullopt;
}

} // namespace vesk
