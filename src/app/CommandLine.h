#pragma once

#include <QByteArray>

#include <optional>

namespace vesk {

// What the command line asks for before anything starts: help and the version are printed and a missing X
// display is said in one sentence, without starting Qt or reaching a running Vesk.
class CommandLine {
public:
    // The exit code when Vesk is done already; none to start (or hand the arguments to a running Vesk).
    static std::optional<int> answer(int argc, char** argv);

    static QByteArray usage();
    static QByteArray version();
    static QByteArray noDisplaySentence();
};

} // namespace vesk
